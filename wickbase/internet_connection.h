#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace wickbase {

// Whether the device can reach the network. Behind an interface so tests use a fake.
class ConnectivityCheck {
public:
  virtual ~ConnectivityCheck() = default;
  virtual bool isOnline() = 0;
};

// Tries a TCP connection to host:port and gives up after the time-out.
class TcpConnectivityCheck : public ConnectivityCheck {
public:
  TcpConnectivityCheck(std::string host, int port, int timeoutMilliseconds = 1500)
      : host_(std::move(host)), port_(port), timeoutMs_(timeoutMilliseconds) {}
  bool isOnline() override;

private:
  std::string host_;
  int port_ = 0;
  int timeoutMs_ = 1500;
};

// Answers what it is told and counts the questions.
class FakeConnectivityCheck : public ConnectivityCheck {
public:
  explicit FakeConnectivityCheck(bool online = true) : online(online) {}
  bool isOnline() override {
    ++checks;
    return online;
  }
  std::atomic<bool> online;
  std::atomic<int> checks{0};
};

// The connection test and its no-connection alert.
class MRWInternetConnection {
public:
  static MRWInternetConnection& sharedInstance();

  // YES when the device is online. When offline and `showAlert` is set, the alert handler runs
  // (the app's banner or alert); without a handler a log line stands in for it.
  bool checkInternetConnectionWithNoInternetAlert(bool showAlert);

  // The real check is a TCP connection to the host and port given in the environment
  // (SONVELLE_CONNECTIVITY_HOST, SONVELLE_CONNECTIVITY_PORT), else a public resolver.
  void setConnectivityCheck(std::shared_ptr<ConnectivityCheck> check);
  void setNoInternetAlertHandler(std::function<void()> handler);

private:
  MRWInternetConnection();
  std::mutex mutex_;
  std::shared_ptr<ConnectivityCheck> check_;
  std::function<void()> alertHandler_;
};

}  // namespace wickbase

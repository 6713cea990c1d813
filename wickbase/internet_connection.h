#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace wickbase {

// The connection test and the framework's short messages. Whether the device is online comes
// from the process's network monitor (platform/net); the messages go through a handler the
// app sets (its banner); without one a log line stands in.
class MRWInternetConnection {
public:
  // The type of the no-connection message handed to the handler.
  static constexpr int kNoInternetMessageType = 1;

  static MRWInternetConnection& sharedInstance();

  bool isInternetConnected();
  // YES when online. When offline and `showAlert` is set, shows the no-connection message.
  bool checkInternetConnectionWithNoInternetAlert(bool showAlert);
  void showNoInternetAlert();
  void showAlertMessage(const std::string& message, int type);

  using AlertHandler = std::function<void(const std::string& message, int type)>;
  void setAlertHandler(AlertHandler handler);

private:
  MRWInternetConnection() = default;
  std::mutex mutex_;
  AlertHandler alertHandler_;
};

}  // namespace wickbase

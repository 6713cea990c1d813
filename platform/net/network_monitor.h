#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace net {

// Where the monitor learns whether the network is up.
class ReachabilitySource {
public:
  virtual ~ReachabilitySource() = default;
  virtual bool reachable() = 0;
  // `changed` may be called on any thread, also when nothing changed.
  virtual void start(std::function<void()> changed) = 0;
  virtual void stop() = 0;
};

// The real source: a netlink route socket; the network counts as up while a default route
// exists (IPv4 or IPv6), and route and link changes are watched on a thread of its own.
class NetlinkReachability : public ReachabilitySource {
public:
  ~NetlinkReachability() override;
  bool reachable() override;
  void start(std::function<void()> changed) override;
  void stop() override;

private:
  void watch();
  int socket_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread watcher_;
  std::function<void()> changed_;
};

class FakeReachability : public ReachabilitySource {
public:
  explicit FakeReachability(bool up = true) : up_(up) {}
  bool reachable() override { return up_; }
  void start(std::function<void()> changed) override { changed_ = std::move(changed); }
  void stop() override { changed_ = {}; }
  void set(bool up) {
    up_ = up;
    if (changed_) changed_();
  }

private:
  std::atomic<bool> up_;
  std::function<void()> changed_;
};

// One per process: whether the content host is reachable. With no content server address set
// the content host is the local mirror, which is always reachable. Changes are posted to the
// observers on the main queue. A monitor replaced by resetForTesting is freed; a change it had
// posted and not yet delivered is dropped.
class NetworkMonitor : public std::enable_shared_from_this<NetworkMonitor> {
public:
  static NetworkMonitor& shared();
  static void resetForTesting(std::shared_ptr<ReachabilitySource> source = nullptr);

  bool isReachable();
  using Observer = std::function<void(bool reachable)>;
  uint64_t addObserver(Observer observer);
  void removeObserver(uint64_t handle);

private:
  explicit NetworkMonitor(std::shared_ptr<ReachabilitySource> source);
  void sourceChanged();
  bool usesMirror() const;
  std::shared_ptr<ReachabilitySource> source_;
  std::mutex mutex_;
  std::map<uint64_t, Observer> observers_;
  uint64_t nextHandle_ = 1;
  bool lastReported_ = false;
  friend struct NetworkMonitorAccess;
};

}  // namespace net

/*
 * Gives the picker one shared reachability monitor. The default one asks the platform monitor on
 * each isReachable call and turns its change callbacks into the picker's notification. That
 * notification carries no value, so listeners call isReachable to learn the new state.
 */
#include "snapwell/network_monitor.h"

#include <mutex>

#include "platform/core/notification_center.h"
#include "platform/net/network_monitor.h"

namespace snapwell {

namespace {

// Over the process's platform monitor; its changes (told on the main queue) become the
// picker's notification.
class PlatformNetworkMonitor : public NetworkMonitor {
public:
  PlatformNetworkMonitor() {
    handle_ = net::NetworkMonitor::shared().addObserver(
        [](bool) { core::NotificationCenter::defaultCenter().post(kNetworkReachabilityDidChangeNotification); });
  }
  ~PlatformNetworkMonitor() override { net::NetworkMonitor::shared().removeObserver(handle_); }
  bool isReachable() const override { return net::NetworkMonitor::shared().isReachable(); }

private:
  uint64_t handle_ = 0;
};

// Guards gShared. The default monitor is created, and a replaced one may be destroyed, while this
// is held, so a monitor's constructor and destructor must not call shared().
std::mutex gMutex;
std::shared_ptr<NetworkMonitor> gShared;

}  // namespace

std::shared_ptr<NetworkMonitor> NetworkMonitor::shared() {
  std::lock_guard lock(gMutex);
  if (!gShared) gShared = std::make_shared<PlatformNetworkMonitor>();
  return gShared;
}

void NetworkMonitor::setSharedForTesting(std::shared_ptr<NetworkMonitor> monitor) {
  std::lock_guard lock(gMutex);
  gShared = std::move(monitor);
}

void FakeNetworkMonitor::setReachable(bool reachable) {
  if (reachable == reachable_) return;
  // Stored before posting, so that an observer that asks at once gets the new value.
  reachable_ = reachable;
  core::NotificationCenter::defaultCenter().post(kNetworkReachabilityDidChangeNotification);
}

}  // namespace snapwell

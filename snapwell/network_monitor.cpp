#include "snapwell/network_monitor.h"

#include <mutex>

#include "platform/core/notification_center.h"

namespace snapwell {

namespace {

// Until the process-wide monitor of platform/net is wired in, the network counts as reachable.
class AlwaysReachable : public NetworkMonitor {
public:
  bool isReachable() const override { return true; }
};

std::mutex gMutex;
std::shared_ptr<NetworkMonitor> gShared;

}  // namespace

std::shared_ptr<NetworkMonitor> NetworkMonitor::shared() {
  std::lock_guard lock(gMutex);
  if (!gShared) gShared = std::make_shared<AlwaysReachable>();
  return gShared;
}

void NetworkMonitor::setSharedForTesting(std::shared_ptr<NetworkMonitor> monitor) {
  std::lock_guard lock(gMutex);
  gShared = std::move(monitor);
}

void FakeNetworkMonitor::setReachable(bool reachable) {
  if (reachable == reachable_) return;
  reachable_ = reachable;
  core::NotificationCenter::defaultCenter().post(kNetworkReachabilityDidChangeNotification);
}

}  // namespace snapwell

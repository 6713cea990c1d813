#pragma once

#include <memory>

namespace snapwell {

// Posted on the main queue when reachability changes.
inline constexpr const char* kNetworkReachabilityDidChangeNotification = "SnapwellNetworkReachabilityDidChange";

// Whether the network can be reached; one per process.
class NetworkMonitor {
public:
  virtual ~NetworkMonitor() = default;
  virtual bool isReachable() const = 0;

  static std::shared_ptr<NetworkMonitor> shared();
  static void setSharedForTesting(std::shared_ptr<NetworkMonitor> monitor);  // null restores the default
};

// A monitor whose answer a test sets; posts the change notification when it flips.
class FakeNetworkMonitor : public NetworkMonitor {
public:
  bool isReachable() const override { return reachable_; }
  void setReachable(bool reachable);

private:
  bool reachable_ = true;
};

}  // namespace snapwell

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/services/analytics_client.h"
#include "app/services/remote_config_client.h"

namespace sonvelle {

inline constexpr const char* kRemoteConfigFetchedData = "kRemoteConfigFetchedData";

// The app's one door to remote configuration: set-up with built-in defaults, fetch and
// activate, switch readers, and the "Remote config" report.
class RemoteConfigManager {
public:
  static RemoteConfigManager& sharedInstance();

  // The five set-up steps; the client is the one given by setClientFactory (a file client
  // over the bundle's content mirror by default).
  void enableWithDevMode(bool devMode);
  // Completion (may be empty) gets true for a successful fetch, on the client's thread.
  void refreshConfig(std::function<void(bool)> completion);
  void fetchedData(bool fetched);
  bool isFetchedData() const;
  void tagEvent();

  bool getBoolValueForKey(const std::string& key) const;
  int64_t getIntegerValueForKey(const std::string& key) const;
  bool showPickerOnFirstLaunch() const;
  bool shouldShowItuneMusicSearch() const;
  int64_t getReviewPosition() const;

  void logEventWithName(const std::string& name, const std::optional<EventAttributes>& parameters);
  void tagScreenWithName(const std::string& screenName, const std::string& screenClass);

  std::shared_ptr<RemoteConfigClient> remoteConfig() const { return remoteConfig_; }
  void setRemoteConfig(std::shared_ptr<RemoteConfigClient> client) { remoteConfig_ = std::move(client); }
  int64_t expirationDuration() const { return expirationDuration_; }

  // Where enableWithDevMode takes the client's shared instance from.
  static void setClientFactory(std::function<std::shared_ptr<RemoteConfigClient>()> factory);
  void resetForTesting();

private:
  RemoteConfigManager() = default;
  double numberValue(const std::string& key) const;
  std::shared_ptr<RemoteConfigClient> remoteConfig_;
  int64_t expirationDuration_ = 0;
};

}  // namespace sonvelle

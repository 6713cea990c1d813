#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/value.h"
#include "platform/net/http_client.h"

namespace cloud {

enum class RemoteConfigFetchStatus : int { NoFetchYet = 0, Success = 1, Failure = 2, Throttled = 3 };

// One value as the callers read it: a number (its text parsed as a double), a text, a switch.
struct RemoteConfigValue {
  core::Value raw;
  double numberValue() const;
  std::string stringValue() const;
  bool boolValue() const;
};

// Remote configuration: built-in defaults, then a fetched flat JSON object that activate()
// makes current. The document is the setting "remote_config_url", else the content mirror's
// remote-config.json; its relative content addresses are resolved.
class RemoteConfig {
public:
  struct Configuration {
    std::string documentURL;  // empty: the mirror's document
    std::shared_ptr<net::HTTPClient> client;
  };
  static RemoteConfig& shared();
  static void resetForTesting();
  explicit RemoteConfig(Configuration configuration);

  void setDefaults(const core::Dictionary& defaults);
  // The property list "<name>.plist" of the bundle (the app passes "RemoteConfigDefaults").
  bool setDefaultsFromPlist(const std::string& name);
  void setMinimumFetchInterval(double seconds);

  using FetchCompletion = std::function<void(RemoteConfigFetchStatus, const std::optional<core::Error>&)>;
  // Completion on the HTTP client's callback queue. Values cached less than `expiration`
  // seconds ago are reused without a request. A failure keeps every value.
  void fetch(double expiration, FetchCompletion completion);
  void activate(std::function<void(bool changed)> completion = {});

  RemoteConfigValue configValue(const std::string& key) const;
  std::vector<std::string> allKeys() const;  // active and default keys, sorted
  RemoteConfigFetchStatus lastFetchStatus() const;

private:
  core::URL documentURL() const;
  Configuration configuration_;
  mutable std::mutex mutex_;
  core::Dictionary defaults_;
  core::Dictionary active_;
  std::optional<core::Dictionary> fetched_;
  std::optional<double> fetchedAt_;
  double minimumFetchInterval_ = 0;
  RemoteConfigFetchStatus lastStatus_ = RemoteConfigFetchStatus::NoFetchYet;
};

}  // namespace cloud

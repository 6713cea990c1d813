#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/cloud/remote_config.h"
#include "platform/core/value.h"

namespace sonvelle {

struct RemoteConfigSettings {
  double minimumFetchInterval = 43200;  // seconds
  double fetchTimeout = 60;             // seconds
};

enum class RemoteConfigFetchStatus : int { NoFetchYet = 0, Success = 1, Failure = 2, Throttled = 3 };

// The remote-configuration service as the app sees it: defaults, a fetch that keeps values
// aside, and an activation that makes them the ones read.
class RemoteConfigClient {
public:
  virtual ~RemoteConfigClient() = default;
  virtual RemoteConfigSettings configSettings() const = 0;
  virtual void setConfigSettings(const RemoteConfigSettings& settings) = 0;
  virtual void setDefaults(const core::Dictionary& defaults) = 0;
  using FetchCompletion = std::function<void(RemoteConfigFetchStatus, std::optional<core::Error>)>;
  virtual void fetch(int64_t expirationDuration, FetchCompletion completion) = 0;
  virtual void activate(std::function<void(bool changed, std::optional<core::Error>)> completion) = 0;
  // Every key with a value (defaults or activated), sorted.
  virtual std::vector<std::string> allKeys() const = 0;
  // The key's value; a null value when the key has none.
  virtual core::Value configValue(const std::string& key) const = 0;
};

// The configuration service: platform/cloud's remote configuration, whose document is the
// "remote_config_url" setting or, with no server, the bundle's content mirror.
class CloudRemoteConfigClient : public RemoteConfigClient {
public:
  CloudRemoteConfigClient();  // the document named by the settings
  explicit CloudRemoteConfigClient(std::shared_ptr<cloud::RemoteConfig> config);
  RemoteConfigSettings configSettings() const override { return settings_; }
  void setConfigSettings(const RemoteConfigSettings& settings) override;
  void setDefaults(const core::Dictionary& defaults) override;
  void fetch(int64_t expirationDuration, FetchCompletion completion) override;
  void activate(std::function<void(bool, std::optional<core::Error>)> completion) override;
  std::vector<std::string> allKeys() const override;
  core::Value configValue(const std::string& key) const override;

private:
  std::shared_ptr<cloud::RemoteConfig> config_;
  RemoteConfigSettings settings_;
};

}  // namespace sonvelle

namespace sonvelle {

// Tests: records every call in order; a fetch waits until the test answers it.
class RecordingRemoteConfigClient : public RemoteConfigClient {
public:
  RemoteConfigSettings configSettings() const override { return settings; }
  void setConfigSettings(const RemoteConfigSettings& s) override {
    calls.push_back("setConfigSettings");
    settings = s;
  }
  void setDefaults(const core::Dictionary& d) override {
    calls.push_back("setDefaults");
    defaults = d;
  }
  void fetch(int64_t expirationDuration, FetchCompletion completion) override {
    calls.push_back("fetch " + std::to_string(expirationDuration));
    pendingFetch = std::move(completion);
  }
  void activate(std::function<void(bool, std::optional<core::Error>)> completion) override {
    calls.push_back("activate");
    pendingActivation = std::move(completion);
  }
  std::vector<std::string> allKeys() const override {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) keys.push_back(key);
    return keys;
  }
  core::Value configValue(const std::string& key) const override {
    auto it = values.find(key);
    if (it != values.end()) return it->second;
    auto d = defaults.find(key);
    return d != defaults.end() ? d->second : core::Value{};
  }
  // Answers the waiting fetch.
  void answerFetch(RemoteConfigFetchStatus status, std::optional<core::Error> error = std::nullopt) {
    auto completion = std::move(pendingFetch);
    pendingFetch = nullptr;
    if (completion) completion(status, error);
  }

  RemoteConfigSettings settings;
  core::Dictionary defaults, values;
  std::vector<std::string> calls;
  FetchCompletion pendingFetch;
  std::function<void(bool, std::optional<core::Error>)> pendingActivation;
};

}  // namespace sonvelle

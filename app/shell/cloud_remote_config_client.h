#pragma once

#include "app/services/remote_config_client.h"
#include "platform/cloud/remote_config.h"

namespace sonvelle {

// The app's remote-configuration client over platform/cloud's: the document of the setting
// "remote_config_url", else the content mirror's remote-config.json, as a server would serve it.
class CloudRemoteConfigClient : public RemoteConfigClient {
public:
  explicit CloudRemoteConfigClient(cloud::RemoteConfig& service) : service_(service) {}
  RemoteConfigSettings configSettings() const override { return settings_; }
  void setConfigSettings(const RemoteConfigSettings& settings) override;
  void setDefaults(const core::Dictionary& defaults) override { service_.setDefaults(defaults); }
  void fetch(int64_t expirationDuration, FetchCompletion completion) override;
  void activate(std::function<void(bool, std::optional<core::Error>)> completion) override;
  std::vector<std::string> allKeys() const override { return service_.allKeys(); }
  core::Value configValue(const std::string& key) const override { return service_.configValue(key).raw; }

private:
  cloud::RemoteConfig& service_;
  RemoteConfigSettings settings_;
};

}  // namespace sonvelle

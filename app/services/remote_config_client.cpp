/*
 * Adapts the cloud configuration object to the app's own client interface. Calls pass straight
 * through to the shared config_, except that the settings are also kept here, because
 * configSettings answers from that copy. Fetched values stay unread until activate runs, so a
 * caller fetches, waits for success and then activates.
 */
#include "app/services/remote_config_client.h"

#include "platform/core/settings.h"

namespace sonvelle {

CloudRemoteConfigClient::CloudRemoteConfigClient()
    : CloudRemoteConfigClient(std::make_shared<cloud::RemoteConfig>(cloud::RemoteConfig::Configuration{
          .documentURL = core::Settings::shared().string(core::setting::kRemoteConfigURL)})) {}

CloudRemoteConfigClient::CloudRemoteConfigClient(std::shared_ptr<cloud::RemoteConfig> config)
    : config_(std::move(config)) {
  // Pushes the default interval of 43200 seconds, so config_ and settings_ agree from the start.
  // The parameter is already moved from here, so only the member may be used.
  config_->setMinimumFetchInterval(settings_.minimumFetchInterval);
}

void CloudRemoteConfigClient::setConfigSettings(const RemoteConfigSettings& settings) {
  settings_ = settings;
  config_->setMinimumFetchInterval(settings.minimumFetchInterval);
}

void CloudRemoteConfigClient::setDefaults(const core::Dictionary& defaults) { config_->setDefaults(defaults); }

void CloudRemoteConfigClient::fetch(int64_t expirationDuration, FetchCompletion completion) {
  // The request answers into the configuration object: it stays alive until then.
  config_->fetch(static_cast<double>(expirationDuration),
                 [config = config_, completion = std::move(completion)](cloud::RemoteConfigFetchStatus status,
                                                                        const std::optional<core::Error>& error) {
                   // The cast keeps the number, so both status enums must number their outcomes
                   // alike.
                   if (completion) completion(static_cast<RemoteConfigFetchStatus>(status), error);
                 });
}

void CloudRemoteConfigClient::activate(std::function<void(bool, std::optional<core::Error>)> completion) {
  config_->activate([completion = std::move(completion)](bool changed) {
    if (completion) completion(changed, std::nullopt);
  });
}

std::vector<std::string> CloudRemoteConfigClient::allKeys() const { return config_->allKeys(); }

core::Value CloudRemoteConfigClient::configValue(const std::string& key) const { return config_->configValue(key).raw; }

}  // namespace sonvelle

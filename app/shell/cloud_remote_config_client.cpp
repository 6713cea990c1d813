/*
 * Forwards the app's remote-config calls to the cloud service and hands the answers back in the
 * app's own types. The settings are also kept here, so reading them back needs no call to the
 * service.
 */
#include "app/shell/cloud_remote_config_client.h"

namespace sonvelle {

void CloudRemoteConfigClient::setConfigSettings(const RemoteConfigSettings& settings) {
  settings_ = settings;
  service_.setMinimumFetchInterval(settings.minimumFetchInterval);
}

void CloudRemoteConfigClient::fetch(int64_t expirationDuration, FetchCompletion completion) {
  service_.fetch(double(expirationDuration),
                 [completion = std::move(completion)](cloud::RemoteConfigFetchStatus status,
                                                      const std::optional<core::Error>& error) {
                   // The status crosses over by number, so both enums must keep the same values in
                   // the same order.
                   if (completion) completion(RemoteConfigFetchStatus(int(status)), error);
                 });
}

void CloudRemoteConfigClient::activate(std::function<void(bool, std::optional<core::Error>)> completion) {
  service_.activate([completion = std::move(completion)](bool changed) {
    // The service reports no error for activation, hence the fixed nullopt.
    if (completion) completion(changed, std::nullopt);
  });
}

}  // namespace sonvelle

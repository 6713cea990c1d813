#include "app/services/remote_config_client.h"

#include <set>

#include "platform/core/json.h"

namespace sonvelle {

FileRemoteConfigClient::FileRemoteConfigClient(std::string path) : path_(std::move(path)) {}

void FileRemoteConfigClient::fetch(int64_t, FetchCompletion completion) {
  core::Error error;
  auto document = core::readJSONFile(path_, &error);
  if (!document || !document->isDictionary()) {
    if (document) error = {"RemoteConfig", 2, "the configuration is not a JSON object"};
    if (completion) completion(RemoteConfigFetchStatus::Failure, error);
    return;
  }
  fetched_ = document->dictionaryValue();
  if (completion) completion(RemoteConfigFetchStatus::Success, std::nullopt);
}

void FileRemoteConfigClient::activate(std::function<void(bool, std::optional<core::Error>)> completion) {
  bool changed = fetched_ != active_;
  active_ = fetched_;
  if (completion) completion(changed, std::nullopt);
}

std::vector<std::string> FileRemoteConfigClient::allKeys() const {
  std::set<std::string> keys;
  for (const auto& [key, value] : defaults_) keys.insert(key);
  for (const auto& [key, value] : active_) keys.insert(key);
  return {keys.begin(), keys.end()};
}

core::Value FileRemoteConfigClient::configValue(const std::string& key) const {
  if (auto it = active_.find(key); it != active_.end()) return it->second;
  if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return {};
}

}  // namespace sonvelle

/*
 * Serves configuration values from two layers, fetched ones over built-in defaults. A fetch
 * downloads and checks a JSON object and parks it in fetched_; readers see it only once activate()
 * copies it to active_, so values do not change under a running caller. One mutex guards the
 * layers, the fetch time and the last status, while the request itself runs without it.
 */
#include "platform/cloud/remote_config.h"

#include <charconv>
#include <set>

#include "platform/cloud/content_addresses.h"
#include "platform/core/clock.h"
#include "platform/core/json.h"
#include "platform/core/paths.h"
#include "platform/core/plist.h"
#include "platform/core/settings.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/local_mirror.h"

namespace cloud {
namespace {

std::mutex sharedMutex;
// The slot is allocated once and not freed, so destruction at exit cannot remove it while other
// threads still run.
std::unique_ptr<RemoteConfig>& sharedSlot() {
  static auto* slot = new std::unique_ptr<RemoteConfig>;
  return *slot;
}

// Lists, dictionaries and null have no text here and read as empty.
std::string textOf(const core::Value& value) {
  if (value.isString()) return value.stringValue();
  if (value.isBool()) return value.boolValue() ? "true" : "false";
  if (value.isInteger()) return std::to_string(value.intValue());
  if (value.isReal()) return core::serializeJSON(value);
  return "";
}

}  // namespace

// Text is read by its longest numeric prefix, independent of the locale: "1.5" gives 1.5 and "4
// stars" gives 4. No leading number, a leading space or an overflow gives 0.
double RemoteConfigValue::numberValue() const {
  if (raw.isNumber() || raw.isBool()) return raw.doubleValue();
  std::string text = textOf(raw);
  double number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() ? number : 0;
}

std::string RemoteConfigValue::stringValue() const { return textOf(raw); }

// The match is exact, so "Yes" and "TRUE" read as false, while the integer 1 is true through its
// text "1".
bool RemoteConfigValue::boolValue() const {
  std::string text = textOf(raw);
  return text == "true" || text == "1" || text == "yes" || text == "YES";
}

RemoteConfig& RemoteConfig::shared() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot)
    slot = std::make_unique<RemoteConfig>(
        Configuration{.documentURL = core::Settings::shared().string(core::setting::kRemoteConfigURL)});
  return *slot;
}

// References obtained from shared() must not be used after this; the next shared() call builds a
// new object and reads the setting again.
void RemoteConfig::resetForTesting() {
  std::lock_guard lock(sharedMutex);
  sharedSlot().reset();
}

RemoteConfig::RemoteConfig(Configuration configuration) : configuration_(std::move(configuration)) {
  if (!configuration_.client) configuration_.client = net::CurlHTTPClient::shared();
}

void RemoteConfig::setDefaults(const core::Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  defaults_ = defaults;
}

bool RemoteConfig::setDefaultsFromPlist(const std::string& name) {
  auto value = core::readPlistFile(core::Paths::bundle() + "/" + name + ".plist");
  if (!value || !value->isDictionary()) return false;
  setDefaults(value->dictionaryValue());
  return true;
}

void RemoteConfig::setMinimumFetchInterval(double seconds) {
  std::lock_guard lock(mutex_);
  minimumFetchInterval_ = seconds;
}

// An address that does not parse falls back to the mirror just like an empty one.
core::URL RemoteConfig::documentURL() const {
  if (!configuration_.documentURL.empty())
    if (auto url = core::URL::fromString(configuration_.documentURL)) return *url;
  return core::URL::fileURL(net::mirrorFolder() + "/remote-config.json");
}

void RemoteConfig::fetch(double expiration, FetchCompletion completion) {
  double now = core::Clock::current().now();
  {
    std::lock_guard lock(mutex_);
    // The longer of the two wins: an expiration of 0 with a minimum of 3600 still reuses values
    // for an hour.
    double fresh = std::max(expiration, minimumFetchInterval_);
    if (fetchedAt_ && now - *fetchedAt_ < fresh) {
      lastStatus_ = RemoteConfigFetchStatus::Success;
      if (completion) completion(RemoteConfigFetchStatus::Success, std::nullopt);
      return;
    }
  }
  auto task = configuration_.client->dataTask(
      net::Request(documentURL()), [this, completion, now](const net::Response& response, const std::string& body,
                                                           const std::optional<net::TaskError>& error) {
        std::optional<core::Error> failure;
        core::Error parseError;
        std::optional<core::Value> document;
        // The first check that hits decides the error. Status 0 passes because a file URL, such as
        // the mirror's, has no HTTP status.
        if (error)
          failure = error->error;
        else if (response.status != 200 && response.status != 0)
          failure =
              core::Error{"net", int64_t(net::ErrorKind::HTTPStatus), "HTTP status " + std::to_string(response.status)};
        else if (!(document = core::parseJSON(body, &parseError)))
          failure = parseError;
        else if (!document->isDictionary())
          failure = core::Error{"JSON", 0, "the configuration is not a JSON object"};
        RemoteConfigFetchStatus status = failure ? RemoteConfigFetchStatus::Failure : RemoteConfigFetchStatus::Success;
        {
          std::lock_guard lock(mutex_);
          lastStatus_ = status;
          // A failure leaves fetchedAt_ alone, so a retry is held back only by the age of the last
          // good document.
          if (!failure) {
            fetched_ = resolveContentAddresses(*document).dictionaryValue();
            // The time is the one taken when fetch() was called, so the age includes the duration
            // of the request.
            fetchedAt_ = now;
          }
        }
        if (completion) completion(status, failure);
      });
  task->resume();
}

void RemoteConfig::activate(std::function<void(bool)> completion) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    // Activating the same document twice reports no change the second time. The whole layer is
    // replaced, so keys dropped from the document fall back to their defaults.
    if (fetched_ && *fetched_ != active_) {
      active_ = *fetched_;
      changed = true;
    }
  }
  if (completion) completion(changed);
}

RemoteConfigValue RemoteConfig::configValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // Presence alone decides: an active entry hides the default even when its value is null.
  if (auto it = active_.find(key); it != active_.end()) return {it->second};
  if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second};
  return {};
}

std::vector<std::string> RemoteConfig::allKeys() const {
  std::lock_guard lock(mutex_);
  // The set both merges keys found in the two layers and gives the sorted order.
  std::set<std::string> keys;
  for (const auto& [key, value] : active_) keys.insert(key);
  for (const auto& [key, value] : defaults_) keys.insert(key);
  return {keys.begin(), keys.end()};
}

RemoteConfigFetchStatus RemoteConfig::lastFetchStatus() const {
  std::lock_guard lock(mutex_);
  return lastStatus_;
}

}  // namespace cloud

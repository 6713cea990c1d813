/*
 * Sets up remote configuration, refreshes it and turns its loosely typed values into switches and
 * integers. enableWithDevMode must run, or a client be set, before a refresh can succeed; until
 * then the readers give 0 or false. A successful refresh activates the new values before it tells
 * the caller, and the readers ask the client afresh on each call, so nothing is cached here. The
 * process-wide client and the factory that makes it share one lock.
 */
#include "app/services/remote_config_manager.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "app/services/app_bundle.h"
#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "app/services/utf16_text.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"

namespace sonvelle {
namespace {

constexpr const char* kFetchedKey = "Fetched";
constexpr const char* kDefaultsResource = "RemoteConfigDefaults";
constexpr size_t kMaxAttributeNameUnits = 40;

// Guards both slots below. It is not recursive and is held while the factory runs, so a factory
// must not call setClientFactory or resetForTesting.
std::mutex factoryMutex;
std::function<std::shared_ptr<RemoteConfigClient>()>& factorySlot() {
  static std::function<std::shared_ptr<RemoteConfigClient>()> slot;
  return slot;
}

std::shared_ptr<RemoteConfigClient>& sharedSlot() {
  static std::shared_ptr<RemoteConfigClient> shared;
  return shared;
}

// The service's shared instance: made once per process by the factory.
std::shared_ptr<RemoteConfigClient> sharedClient() {
  std::lock_guard lock(factoryMutex);
  auto& shared = sharedSlot();
  if (!shared) {
    auto& factory = factorySlot();
    // An empty factory means the cloud client. The result stays in the slot, so a factory set
    // later has no effect until the slot is reset.
    shared = factory ? factory() : std::make_shared<CloudRemoteConfigClient>();
  }
  return shared;
}

// A value read as a number the way the service reads its texts: a number, or text that is a
// whole decimal number; anything else is 0.
double asNumber(const core::Value& value) {
  if (value.isNumber() || value.isBool()) return value.doubleValue();
  if (!value.isString()) return 0;
  std::string text = value.stringValue();
  if (text.empty()) return 0;
  char* end = nullptr;
  double number = std::strtod(text.c_str(), &end);
  // The whole text must be consumed: "1.5" gives 1.5, while "1 day" stops at the space and gives
  // 0, as does "yes", where nothing is read.
  return end && *end == '\0' ? number : 0;
}

// Gives report text for a value: strings unchanged, 3 as "3", true as "1". Null, arrays and
// dictionaries become empty text.
std::string asText(const core::Value& value) {
  if (value.isString()) return value.stringValue();
  if (value.isInteger()) return std::to_string(value.intValue());
  if (value.isReal()) return fmt::format("{}", value.doubleValue());
  if (value.isBool()) return value.boolValue() ? "1" : "0";
  return "";
}

}  // namespace

RemoteConfigManager& RemoteConfigManager::sharedInstance() {
  // Never deleted, so callbacks that run during process exit still find a live object.
  static RemoteConfigManager* instance = new RemoteConfigManager();
  return *instance;
}

void RemoteConfigManager::setClientFactory(std::function<std::shared_ptr<RemoteConfigClient>()> factory) {
  std::lock_guard lock(factoryMutex);
  factorySlot() = std::move(factory);
}

void RemoteConfigManager::resetForTesting() {
  {
    // The next enable makes the shared instance again, through the factory a test has set.
    std::lock_guard lock(factoryMutex);
    sharedSlot().reset();
  }
  // The manager holds its own reference, so clearing the shared slot alone would leave the old
  // client in use.
  remoteConfig_.reset();
  expirationDuration_ = 0;
}

void RemoteConfigManager::enableWithDevMode(bool devMode) {
  remoteConfig_ = sharedClient();
  // Dev mode starts again from the default settings. The interval set here is overwritten below,
  // so the other fields are what this step decides.
  if (devMode) remoteConfig_->setConfigSettings(RemoteConfigSettings{});
  auto defaults = AppBundle::plist(kDefaultsResource);
  if (defaults && defaults->isDictionary()) {
    remoteConfig_->setDefaults(defaults->dictionaryValue());
  } else {
    core::log("Remote configuration defaults {} are missing", kDefaultsResource);
  }
  expirationDuration_ = 0;
  // Read back and change one field, so the client's other settings survive. With interval 0 and
  // expiration 0, neither value asks for a recent fetch to be reused.
  RemoteConfigSettings settings = remoteConfig_->configSettings();
  settings.minimumFetchInterval = 0;
  remoteConfig_->setConfigSettings(settings);
}

void RemoteConfigManager::refreshConfig(std::function<void(bool)> completion) {
  // A local copy keeps the client alive through the call even if remoteConfig_ is replaced
  // meanwhile.
  auto client = remoteConfig_;
  if (!client) {
    core::log("Config not fetched");
    core::log("remote configuration is not enabled");
    if (completion) completion(false);
    return;
  }
  // The client keeps the completion until it answers: holding the client strongly in it would
  // keep both alive for good when a fetch is never answered.
  std::weak_ptr<RemoteConfigClient> weakClient = client;
  client->fetch(expirationDuration_,
                [weakClient, completion](RemoteConfigFetchStatus status, std::optional<core::Error> error) {
                  // Throttled and NoFetchYet count as failures too, so neither activates anything.
                  bool success = status == RemoteConfigFetchStatus::Success;
                  if (success) {
                    core::log("Config fetched!");
                    // nothing waits for the activation
                    if (auto answering = weakClient.lock()) answering->activate(nullptr);
                  } else {
                    core::log("Config not fetched");
                    core::log("{}", error ? error->describe() : std::string("no error description"));
                  }
                  // Runs after activation has been requested, so a completion that reads a switch
                  // can see the new value when the client activates at once.
                  if (completion) completion(success);
                });
}

void RemoteConfigManager::fetchedData(bool fetched) {
  // Stored before posting, so an observer that calls isFetchedData already reads true.
  core::UserDefaults::standard().setBool(kFetchedKey, fetched);
  if (fetched) core::NotificationCenter::defaultCenter().post(kRemoteConfigFetchedData);
}

bool RemoteConfigManager::isFetchedData() const { return core::UserDefaults::standard().boolForKey(kFetchedKey); }

void RemoteConfigManager::tagEvent() {
  EventAttributes attributes;
  if (remoteConfig_) {
    for (const std::string& key : remoteConfig_->allKeys()) {
      std::string name = "RC_" + key;
      // The limit is tested at 40 units but the cut leaves 39: "RC_" plus 37 letters is 40 and
      // stays whole, plus 38 is 41 and loses two.
      if (utf16Length(name) > kMaxAttributeNameUnits) name = utf16Prefix(name, kMaxAttributeNameUnits - 1);
      std::string value = asText(remoteConfig_->configValue(key));
      core::log("{} = {}", name, value);
      attributes[name] = value;
    }
  }
  // Sent even without a client or keys, then with no attributes.
  EventTracker::tagEvent(events::kRemoteConfig, attributes);
}

double RemoteConfigManager::numberValue(const std::string& key) const {
  return remoteConfig_ ? asNumber(remoteConfig_->configValue(key)) : 0;
}

// Truncation comes first, so 1.5 is on, while 0.99 and 2 are off.
bool RemoteConfigManager::getBoolValueForKey(const std::string& key) const { return std::trunc(numberValue(key)) == 1; }

int64_t RemoteConfigManager::getIntegerValueForKey(const std::string& key) const {
  double number = std::trunc(numberValue(key));
  // NaN and infinities become 0. Converting a double outside the int64_t range is undefined, so
  // large values are clamped from 9.2e18, a little below the true limit of about 9.223e18.
  if (!std::isfinite(number)) return 0;
  if (number >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (number <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(number);
}

bool RemoteConfigManager::showPickerOnFirstLaunch() const { return getBoolValueForKey("first_launch_picker_show"); }
bool RemoteConfigManager::shouldShowItuneMusicSearch() const { return getBoolValueForKey("show_itunes_music_search"); }
int64_t RemoteConfigManager::getReviewPosition() const { return getIntegerValueForKey("review_position"); }

void RemoteConfigManager::logEventWithName(const std::string& name, const std::optional<EventAttributes>& parameters) {
  if (auto client = EventTracker::client()) client->logEvent(name, parameters);
}

void RemoteConfigManager::tagScreenWithName(const std::string& screenName, const std::string&) {
  if (auto client = EventTracker::client())
    client->logEvent("screen_view", EventAttributes{{"screen_name", screenName}});
}

}  // namespace sonvelle

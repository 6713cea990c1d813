/*
 * Answers setting lookups from settings.json, falling back to a compiled-in table of defaults. The
 * public lookups take the mutex and call loadLocked(), which reads the file on first use and then
 * leaves the result cached until reload() or resetForTesting(). A missing or unusable file leaves
 * the value map empty, so lookups fall through to the table. Numbers are kept as text and parsed
 * on request, so file values and defaults take the same path.
 */
#include "platform/core/settings.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace core {
namespace {

// Addresses left empty mean "no server": net and cloud then read the bundle's content mirror.
constexpr std::array kKeys{
    SettingKey{setting::kContentServerURL, "", "Content server address; empty: the bundle's content mirror"},
    SettingKey{setting::kRealtimeDatabaseURL, "", "Realtime database address; empty: the mirror's database.json"},
    SettingKey{setting::kRemoteConfigURL, "", "Remote configuration document; empty: the mirror's remote-config.json"},
    SettingKey{setting::kArchivePassword, "Snv7Qk2Rx9T", "Password of the effect archives", true},
    SettingKey{setting::kNetInactivityTimeout, "60", "Seconds without a byte before a transfer fails"},
    SettingKey{setting::kNetConnectTimeout, "30", "Seconds allowed for connecting"},
    SettingKey{setting::kDownloadSizeCap, "2147483648", "Largest body a download may write, in bytes"},
    SettingKey{setting::kCrashReportDSN, "", "Crash reporting address; nothing is sent", true},
    SettingKey{"support_mail", "", "Support mail address; empty: no contact mail"},
    SettingKey{"web_site_url", "", "Product web site (terms, privacy and music pages beneath it)"},
    SettingKey{"store_web_url", "", "Store web address of the review page; empty: no store"},
    SettingKey{"store_id", "", "The app's numeric store identifier"},
    SettingKey{"settings_footer", "", "Footer text of the settings screen"},
    SettingKey{"help_site_url", "", "Site of the help list's answer pages; empty: no answer page"},
    SettingKey{"photo_feed_api_url", "", "Photo-sharing service's API address; empty: no feed"},
    SettingKey{"photo_feed_access_token", "", "Access token of the photo-sharing feed", true},
    SettingKey{"music_search_url", "", "Track-search service (https scheme and host); empty: no online search"},
    SettingKey{"search_suggestion_url", "", "Search-suggestion service (http scheme and host); empty: no completions"},
    SettingKey{"store_affiliate_token", "2917kPW8", "Affiliate token of store links (8 letters and digits)"},
};

// A real such as 1.5 goes through the JSON writer to give "1.5", since std::to_string would give
// "1.500000". Arrays and objects become "", and that empty text still hides the built-in default.
std::string textOf(const Value& value) {
  switch (value.type()) {
    case Value::Type::String:
      return value.stringValue();
    case Value::Type::Bool:
      return value.boolValue() ? "true" : "false";
    case Value::Type::Integer:
      return std::to_string(value.intValue());
    case Value::Type::Real:
      return serializeJSON(value);
    default:
      return "";
  }
}

}  // namespace

// The span refers to a table with static storage, so callers may keep it.
std::span<const SettingKey> settingKeys() { return kKeys; }

// Compares the key text in a linear scan and answers a pointer into the static table, or null for
// an unknown key, which callers must check.
const SettingKey* findSettingKey(std::string_view key) {
  for (const auto& k : kKeys)
    if (k.key == key) return &k;
  return nullptr;
}

Settings& Settings::shared() {
  // Allocated once and not deleted, so settings stay usable while other static objects are
  // destroyed at exit.
  static Settings* instance = new Settings;
  return *instance;
}

// Only forgets the cached state. The file is read at the next lookup, so a test can change the
// home directory or write a file in between.
void Settings::resetForTesting() {
  Settings& s = shared();
  std::lock_guard lock(s.mutex_);
  s.loaded_ = false;
  s.values_.clear();
  s.lastError_.reset();
}

std::string Settings::path() const { return Paths::home() + "/settings.json"; }

// The caller must hold mutex_.
void Settings::loadLocked() {
  if (loaded_) return;
  // Set before the read is attempted, so a missing or broken file is tried once and not again at
  // each lookup.
  loaded_ = true;
  values_.clear();
  lastError_.reset();
  std::string file = path();
  std::error_code ec;
  // The error_code overload does not throw. A file whose existence cannot be determined is treated
  // as missing, so no error is recorded.
  if (!std::filesystem::exists(file, ec)) return;
  Error error;
  auto value = readJSONFile(file, &error);
  if (!value || !value->isDictionary()) {
    // Text such as [1, 2] parses but is no object, so the reader has no error to offer and one is
    // made here.
    lastError_ = value ? Error{"io", 0, "settings.json is not a JSON object"} : error;
    log("Settings: {} ignored: {}", file, lastError_->message);
    return;
  }
  values_ = value->dictionaryValue();
}

void Settings::reload() {
  // Clearing the flag and loading happen under one lock, so other threads see either the old
  // values or the new ones.
  std::lock_guard lock(mutex_);
  loaded_ = false;
  loadLocked();
}

std::string Settings::string(std::string_view key) {
  std::lock_guard lock(mutex_);
  loadLocked();
  // A JSON null counts as not set and falls through to the default.
  if (auto it = values_.find(key); it != values_.end() && !it->second.isNull()) return textOf(it->second);
  const SettingKey* known = findSettingKey(key);
  return known ? std::string(known->builtInDefault) : std::string();
}

// The whole text must be a number: "60" gives 60, while "60s", "true" and "" give 0. The lock is
// taken inside string(); mutex_ is not recursive, so it must not be held here.
double Settings::number(std::string_view key) {
  std::string text = string(key);
  double result = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
  return ec == std::errc() && end == text.data() + text.size() ? result : 0;
}

// Looks only for the key, so a key whose value is null answers true although string() gives its
// default.
bool Settings::isSetInFile(std::string_view key) {
  std::lock_guard lock(mutex_);
  loadLocked();
  return values_.contains(key);
}

std::optional<Error> Settings::lastError() {
  std::lock_guard lock(mutex_);
  // Loads first, so the error of a bad file is reported even when no setting has been asked for
  // yet.
  loadLocked();
  return lastError_;
}

}  // namespace core

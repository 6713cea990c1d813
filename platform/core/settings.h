#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/error.h"
#include "platform/core/value.h"

namespace core {

// One key of <home>/settings.json with its built-in default. `secret` values are never logged.
struct SettingKey {
  std::string_view key;
  std::string_view builtInDefault;  // the text form; numbers are parsed from it
  std::string_view meaning;
  bool secret = false;
};

// The one settings reader: <home>/settings.json, a flat JSON object. A key missing from the
// file answers its built-in default from settingKeys(). The file is read once, on first use
// (reload() reads it again). A file that is missing gives the defaults; one that cannot be
// read as a JSON object gives the defaults as well and keeps the error in lastError().
class Settings {
public:
  static Settings& shared();
  static void resetForTesting();  // forgets what was read; the next use reads the file again

  // The file's value as text (numbers in their shortest form, true/false), else the default.
  // Unknown keys not in the file answer "".
  std::string string(std::string_view key);
  double number(std::string_view key);  // string() parsed as a double; 0 when it is none
  bool isSetInFile(std::string_view key);
  void reload();
  std::optional<Error> lastError();
  std::string path() const;  // <home>/settings.json

private:
  void loadLocked();
  std::mutex mutex_;
  bool loaded_ = false;
  Dictionary values_;
  std::optional<Error> lastError_;
};

// Every key the program reads, in one table (README lists them).
std::span<const SettingKey> settingKeys();
const SettingKey* findSettingKey(std::string_view key);

// Keys of the table, for callers that want a name rather than a text.
namespace setting {
inline constexpr std::string_view kContentServerURL = "content_server_url";
inline constexpr std::string_view kRealtimeDatabaseURL = "realtime_database_url";
inline constexpr std::string_view kRemoteConfigURL = "remote_config_url";
inline constexpr std::string_view kArchivePassword = "archive_password";
inline constexpr std::string_view kNetInactivityTimeout = "net_inactivity_timeout";
inline constexpr std::string_view kNetConnectTimeout = "net_connect_timeout";
inline constexpr std::string_view kDownloadSizeCap = "download_size_cap_bytes";
inline constexpr std::string_view kCrashReportDSN = "crash_report_dsn";
}  // namespace setting

}  // namespace core

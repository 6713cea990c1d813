#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/date.h"
#include "platform/core/error.h"
#include "platform/core/value.h"

namespace core {

// Key-value settings written through to a JSON file on every change (temporary file + rename).
// A missing file starts empty. A file that cannot be read as a JSON object also starts empty,
// and is first renamed to "<file>.corrupt-<n>" so nothing is overwritten silently.
class UserDefaults {
public:
  // <home>/Library/Preferences/defaults.json of the current home folder (Paths).
  static UserDefaults& standard();
  explicit UserDefaults(std::string path);

  int64_t integerForKey(std::string_view key) const;  // missing or wrong type: 0
  float floatForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;           // missing: false
  std::string stringForKey(std::string_view key) const;  // missing or not a string: ""
  std::optional<Value> objectForKey(std::string_view key) const;
  std::optional<Date> dateForKey(std::string_view key) const;
  bool hasKey(std::string_view key) const;

  void setInteger(std::string_view key, int64_t value);
  void setFloat(std::string_view key, float value);
  void setDouble(std::string_view key, double value);
  void setBool(std::string_view key, bool value);
  void setString(std::string_view key, std::string value);
  void setObject(std::string_view key, Value value);
  void setDate(std::string_view key, Date value);
  void removeObject(std::string_view key);
  bool synchronize();  // every change is already written; true when the last write succeeded

  const std::string& path() const { return path_; }
  std::optional<Error> lastError() const;           // of the last write, if it failed
  std::optional<std::string> setAsidePath() const;  // where a corrupt file was moved, if any

private:
  void load();
  void sweepLeftovers();
  void save();  // called with mutex_ held
  std::string path_;
  mutable std::mutex mutex_;
  Dictionary values_;
  std::optional<Error> lastError_;
  std::optional<std::string> setAside_;
  bool refuseWrites_ = false;  // an unreadable file could not be moved aside
};

}  // namespace core

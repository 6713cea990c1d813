/*
 * Holds settings in a map in memory and mirrors them to one JSON file. The constructor loads the
 * file; afterwards getters read the map under mutex_, and setters end in setObject, which changes
 * the map and rewrites the file under the same lock. Write failures are not returned by the
 * setters but kept in lastError_, where synchronize() and lastError() find them.
 */
#include "platform/core/user_defaults.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/pending_file.h"

namespace core {

UserDefaults& UserDefaults::standard() {
  static std::mutex mutex;
  // Never destroyed: an instance handed out stays valid for the whole process.
  static auto* instances = new std::vector<std::unique_ptr<UserDefaults>>;
  std::string path = Paths::preferences() + "/defaults.json";
  // Covers both the check and the insertion, so threads arriving together cannot each create an
  // instance for the same path.
  std::lock_guard lock(mutex);
  // Follows the home folder (tests switch it).
  if (instances->empty() || instances->back()->path() != path)
    instances->push_back(std::make_unique<UserDefaults>(path));
  // Only the newest instance is compared with the path. Switching from one home to another and
  // back therefore creates a third object, which loads its values from the file again.
  return *instances->back();
}

// Loading takes no lock, since no other thread can reach the object during construction.
UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) { load(); }

// A write killed between creating its temporary and renaming it leaves the temporary behind:
// those of processes that are gone, and the "<file>.tmp-XXXXXX" form earlier versions wrote.
void UserDefaults::sweepLeftovers() {
  namespace fs = std::filesystem;
  fs::path file(path_);
  // A bare file name has no folder part to search, so nothing is swept.
  if (!file.has_parent_path()) return;
  sweepStaleTemporaries(file.parent_path().string());
  std::string oldForm = file.filename().string() + ".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code ignored;
    // For "defaults.json" the prefix has 18 characters, so only names of exactly 24 match. A
    // failed removal goes to its own error variable and does not end the loop.
    if (name.size() == oldForm.size() + 6 && name.starts_with(oldForm)) fs::remove(it->path(), ignored);
  }
}

void UserDefaults::load() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Runs before the existence check so that leftovers go even when no settings file was ever
  // completed.
  sweepLeftovers();
  if (!fs::exists(path_, ec)) return;  // missing: start empty
  Error error;
  auto text = readFile(path_, &error);
  std::optional<Value> parsed;
  if (text) parsed = parseJSON(*text, &error);
  if (parsed && parsed->isDictionary()) {
    values_ = parsed->dictionaryValue();
    return;
  }
  // Reading and parsing succeeded here, so the reason for the log has to be supplied by hand.
  if (parsed) error = Error{"JSON", 2, "top level is not an object"};
  // Keep the unreadable file for inspection; the next write must not destroy it.
  for (int n = 1; n < 10000; ++n) {
    std::string aside = path_ + ".corrupt-" + std::to_string(n);
    // Takes the first free number, because a rename onto an existing name could replace an older
    // set-aside file.
    if (fs::exists(aside, ec)) continue;
    fs::rename(path_, aside, ec);
    if (!ec) {
      setAside_ = aside;
      log("UserDefaults: {} could not be read ({}); kept as {}", path_, error.message, aside);
    } else {
      // Values can still be set and read in memory, but save() returns early from now on. The
      // error set next is therefore never cleared, and synchronize() stays false for this object.
      refuseWrites_ = true;
      lastError_ = Error{"UserDefaults", ec.value(), "cannot set aside " + path_ + ": " + ec.message()};
      log("UserDefaults: {} could not be read and cannot be set aside ({})", path_, ec.message());
    }
    // Leaves after the first rename attempt, failed or not; only names already taken lead to the
    // next number.
    return;
  }
  refuseWrites_ = true;
  lastError_ = Error{"UserDefaults", 0, "no free name to set aside " + path_};
}

// The caller must hold mutex_. The whole map is written each time, so a later success also stores
// changes whose own write failed, which is why it may clear the error.
void UserDefaults::save() {
  if (refuseWrites_) return;  // never overwrite a file that could not be moved out of the way
  Error error;
  if (writeJSONFile(path_, Value(values_), &error)) {
    lastError_.reset();
  } else {
    lastError_ = error;
    log("UserDefaults: cannot write {}: {}", path_, error.message);
  }
}

int64_t UserDefaults::integerForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second.intValue();
}

float UserDefaults::floatForKey(std::string_view key) const { return float(doubleForKey(key)); }

double UserDefaults::doubleForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // A stored date reads as 0 here, the same as a missing key.
  if (it == values_.end() || it->second.isDate()) return 0;
  return it->second.doubleValue();
}

bool UserDefaults::boolForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it != values_.end() && it->second.boolValue();
}

std::string UserDefaults::stringForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second.stringValue();
}

// Unlike the typed getters, this tells a missing key from a stored zero or empty string. It hands
// out a copy, which later changes do not affect.
std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<Date> UserDefaults::dateForKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end() || !it->second.isDate()) return std::nullopt;
  return it->second.dateValue();
}

bool UserDefaults::hasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void UserDefaults::setObject(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  if (value.isNull()) {
    values_.erase(std::string(key));  // storing nothing removes the key
  } else {
    values_.insert_or_assign(std::string(key), std::move(value));
  }
  // Still under the lock, so the file is written in the same order as the map changes.
  save();
}

void UserDefaults::setInteger(std::string_view key, int64_t value) { setObject(key, Value(value)); }
void UserDefaults::setFloat(std::string_view key, float value) { setDouble(key, double(value)); }
void UserDefaults::setDouble(std::string_view key, double value) {
  // JSON cannot hold NaN or infinity; store nothing rather than a value that reads back wrong.
  if (!std::isfinite(value)) {
    log("UserDefaults: refusing non-finite value for {}", key);
    return;
  }
  setObject(key, Value(value));
}
void UserDefaults::setBool(std::string_view key, bool value) { setObject(key, Value(value)); }
void UserDefaults::setString(std::string_view key, std::string value) { setObject(key, Value(std::move(value))); }
void UserDefaults::setDate(std::string_view key, Date value) { setObject(key, Value(value)); }
void UserDefaults::removeObject(std::string_view key) { setObject(key, Value()); }

// Writes nothing, because each setter has already saved. It reports whether an error from the last
// write or from loading is still pending.
bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return !lastError_;
}

std::optional<Error> UserDefaults::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

// Set only when loading moved an unreadable file away successfully. That case leaves lastError_
// empty, so this is how a caller learns of it.
std::optional<std::string> UserDefaults::setAsidePath() const {
  std::lock_guard lock(mutex_);
  return setAside_;
}

}  // namespace core

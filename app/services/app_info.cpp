/*
 * Maps a small index to a key and reads that key from the Info property list, as text or as a
 * number. Both accessors go through valueForIndex, which gives nothing for an index out of range,
 * an unreadable file or an absent key. No value is kept here between calls.
 */
#include "app/services/app_info.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app/services/app_bundle.h"

namespace sonvelle {

namespace {

// The position is the index callers pass, so new keys belong at the end; defaultStoryboardName
// relies on position 0.
constexpr std::array<const char*, 6> kKeys = {"UIMainStoryboardFile",       "CFBundleName",
                                              "CFBundleDisplayName",        "CFBundleIdentifier",
                                              "CFBundleShortVersionString", "CFBundleVersion"};

std::optional<core::Value> valueForIndex(int64_t index) {
  std::string key = AppInfo::keyMapper(index);
  if (key.empty()) return std::nullopt;
  auto info = AppBundle::plist("Info");
  if (!info) return std::nullopt;
  const core::Value* value = info->find(key);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

std::string AppInfo::keyMapper(int64_t index) {
  if (index < 0 || index >= int64_t(kKeys.size())) return "";
  return kKeys[size_t(index)];
}

std::optional<std::string> AppInfo::stringValueForKey(int64_t index) {
  auto value = valueForIndex(index);
  if (!value) return std::nullopt;
  if (value->isString()) return value->stringValue();
  if (value->isInteger()) return fmt::format("{}", value->intValue());
  if (value->isReal()) {
    double number = value->doubleValue();
    // A whole number loses its fraction: 2.0 gives "2", 2.5 stays "2.5". The finite and size
    // checks keep the cast to int64_t in range.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
      return fmt::format("{}", int64_t(number));
    return fmt::format("{}", number);
  }
  return std::nullopt;
}

std::optional<double> AppInfo::numberValueForKey(int64_t index) {
  auto value = valueForIndex(index);
  if (!value || !value->isNumber()) return std::nullopt;
  return value->doubleValue();
}

std::string AppInfo::defaultStoryboardName() { return stringValueForKey(0).value_or(""); }

}  // namespace sonvelle

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sonvelle {

// A fixed set of values of the bundle's information dictionary (sonvelle/Info.plist), by index:
// 0 "UIMainStoryboardFile", 1 "CFBundleName", 2 "CFBundleDisplayName", 3 "CFBundleIdentifier",
// 4 "CFBundleShortVersionString", 5 "CFBundleVersion"; any other index the empty key.
class AppInfo {
public:
  static std::string keyMapper(int64_t index);
  // A text as it is, a number as its decimal text, anything else (or nothing) nullopt.
  static std::optional<std::string> stringValueForKey(int64_t index);
  static std::optional<double> numberValueForKey(int64_t index);
  static std::string defaultStoryboardName();
};

}  // namespace sonvelle

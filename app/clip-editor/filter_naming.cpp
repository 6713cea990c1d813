/*
 * Derives a filter's label, cache file name and download address from its category and row number
 * alone. The file name and the address must keep describing the same filter, since one is where
 * the other's picture is stored.
 */
#include "app/clip-editor/filter_naming.h"

#include <fmt/format.h>

namespace sonvelle {

namespace {

// The first character of a UTF-8 text, whole.
std::string firstCharacter(const std::string& text) {
  if (text.empty()) return {};
  // Starts at 1 to count the lead byte; the loop then adds its continuation bytes.
  size_t length = 1;
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
  return text.substr(0, length);
}

}  // namespace

std::optional<std::string> filterCategoryName(int64_t category) {
  if (category < 0 || category >= static_cast<int64_t>(kFilterCategoryNames.size())) return std::nullopt;
  return kFilterCategoryNames[static_cast<size_t>(category)];
}

std::string filterName(int64_t category, int64_t row) {
  if (row == 0) return "Original";
  if (category == kGlitchCategory) return fmt::format("G{}", row);
  std::string name = filterCategoryName(category).value_or("");
  if (auto dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
  // Labels are not unique across categories: row 2 of both "Basic" and "B&W" gives B2.
  return fmt::format("{}{}", firstCharacter(name), row);
}

std::string filterImageFileName(int64_t category, int64_t row) {
  // Pads to two digits at least: 5 becomes 05, 120 stays 120.
  return fmt::format("Filters{}filter{:02}lookup.png", category, row);
}

std::string filterImageAddress(const std::string& base, int64_t category, int64_t row) {
  return fmt::format("{}Filters/{}/filter{:02}/lookup.png", base, category, row);
}

}  // namespace sonvelle

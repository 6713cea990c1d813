#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sonvelle {

// The filter categories, numbered by their place; 1 holds the glitch filters, the others
// lookup-table filters. Row 0 of every category is "Original".
inline constexpr std::array<const char*, 7> kFilterCategoryNames = {"Basic",  "Glitch",  "Duotone", "B&W",
                                                                    "Summer", "Vintage", "Western"};
inline constexpr int64_t kGlitchCategory = 1;
// Cells of every category's strip before the catalogue has arrived.
inline constexpr int64_t kBuiltInFilterCount = 6;

// The category's name; none outside 0...6.
std::optional<std::string> filterCategoryName(int64_t category);
// "Original" for row 0, "G<row>" in the glitch category, else the category name's first letter
// (of the part after its first ".", when it has one) and the row: B1, D3, W5.
std::string filterName(int64_t category, int64_t row);
// The cached image's file name in Documents/Filters: "Filters2filter05lookup.png".
std::string filterImageFileName(int64_t category, int64_t row);
// The image's address under the catalogue's base: "<base>Filters/2/filter05/lookup.png".
std::string filterImageAddress(const std::string& base, int64_t category, int64_t row);

}  // namespace sonvelle

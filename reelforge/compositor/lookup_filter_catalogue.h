#pragma once

#include <optional>
#include <string>
#include <vector>

namespace reelforge {

// The built-in lookup-table filters in the bundle: filters/<category>/<filter>/lookup.png, with
// the categories "Basic", "Duotone", "B&W", "Summer", "Vintage" and "Western" and the filters
// "filter00" (the identity, row 0 "Original") to "filter05".
class LookupFilterCatalogue {
public:
  // The lookup-table categories with their category numbers, in strip order.
  static const std::vector<std::pair<int, std::string>>& categories();
  static std::optional<std::string> categoryName(int category);

  // The filters of a category that have a lookup image, in sorted order (a directory listing's
  // order is arbitrary). Empty for an unknown or missing category.
  static std::vector<std::string> filterNames(const std::string& category, const std::string& bundle);
  // The lookup image of row `row` of a category's sorted filters; none when there is no such row.
  static std::optional<std::string> lookupImagePath(int category, int row, const std::string& bundle);
};

}  // namespace reelforge

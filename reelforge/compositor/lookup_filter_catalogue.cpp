/*
 * Finds lookup images in a bundle laid out as filters/category/filter/lookup.png. A category
 * number becomes a folder name, the folder is listed in sorted order, and a row picks an entry
 * from that list.
 */
#include "reelforge/compositor/lookup_filter_catalogue.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/paths.h"

namespace reelforge {

namespace fs = std::filesystem;

const std::vector<std::pair<int, std::string>>& LookupFilterCatalogue::categories() {
  // The numbers are identifiers, not positions: there is no 1, and 2 is the second entry.
  static const std::vector<std::pair<int, std::string>> list{{0, "Basic"},  {2, "Duotone"}, {3, "B&W"},
                                                             {4, "Summer"}, {5, "Vintage"}, {6, "Western"}};
  return list;
}

std::optional<std::string> LookupFilterCatalogue::categoryName(int category) {
  for (const auto& [number, name] : categories()) {
    if (number == category) return name;
  }
  return std::nullopt;
}

std::vector<std::string> LookupFilterCatalogue::filterNames(const std::string& category, const std::string& bundle) {
  std::vector<std::string> names;
  bool known =
      std::any_of(categories().begin(), categories().end(), [&](const auto& c) { return c.second == category; });
  if (!known) return names;
  auto folder = core::safeJoin(bundle, "filters/" + category);
  if (!folder) return names;
  std::error_code ec;
  // The error-code forms do not throw on file-system errors, so a category folder that does not
  // exist gives an empty list.
  for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    if (fs::is_regular_file(it->path() / "lookup.png", fileError)) names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, and rows are positions in this list. Adding a filter shifts
  // the rows of the names after it.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> LookupFilterCatalogue::lookupImagePath(int category, int row, const std::string& bundle) {
  auto name = categoryName(category);
  // A negative row is refused before the cast below would turn it into a huge index.
  if (!name || row < 0) return std::nullopt;
  auto names = filterNames(*name, bundle);
  if (static_cast<size_t>(row) >= names.size()) return std::nullopt;
  return (fs::path(bundle) / "filters" / *name / names[static_cast<size_t>(row)] / "lookup.png").string();
}

}  // namespace reelforge

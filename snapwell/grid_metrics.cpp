/*
 * Works out the grid's cell size and the album footer's text from plain numbers, without touching
 * any view.
 */
#include "snapwell/grid_metrics.h"

#include <fmt/format.h>

#include <cmath>

namespace snapwell {

double gridCellSide(double gridWidth, bool pad) {
  int columns = pad ? 4 : 3;
  // Rounding down keeps the row within the width: 390 gives (390 - 40) / 3 = 116.67, so 116.
  return std::floor((gridWidth - 10.0 * (columns + 1)) / columns);
}

std::string albumCountText(long images, long videos) {
  auto count = [](long n, const char* one, const char* many) { return fmt::format("{} {}", n, n == 1 ? one : many); };
  if (images == 0 && videos == 0) return "No Media";
  if (images == 0) return count(videos, "Video", "Videos");
  if (videos == 0) return count(images, "Photo", "Photos");
  return count(videos, "Video", "Videos") + " & " + count(images, "Photo", "Photos");
}

}  // namespace snapwell

#pragma once

#include <string>

namespace snapwell {

// Side of a square grid cell: 3 columns (4 on a pad) with 10-point gaps around them.
double gridCellSide(double gridWidth, bool pad);

// The album footer: "No Media", "1 Video", "3 Photos", "2 Videos & 1 Photo".
std::string albumCountText(long images, long videos);

}  // namespace snapwell

#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/image.h"

namespace snapwell {

// An image of the picker's own bundle folder (<bundle>/snapwell/images); null when absent.
std::shared_ptr<ui::Image> mrw_imageWithName(std::string_view name);

// The picture redrawn upright at scale 1, no larger than its size in points. Null (and a log
// line) for an orientation value outside the known eight.
std::shared_ptr<ui::Image> scaleAndRotate(const ui::Image& image);

// A window inset above 20 points at the top: a notch, or a pad's status area.
bool hasNotch();

}  // namespace snapwell

#pragma once

#include "platform/media/pixel_image.h"

namespace reelforge {

// A BGRA pixel buffer as an image of the same pixels (null for null or another format).
using media::imageFromPixelBuffer;

}  // namespace reelforge

#pragma once

#include <memory>

#include "platform/media/pixel_buffer.h"
#include "platform/ui/image.h"

namespace reelforge {

// A BGRA pixel buffer as an image of the same pixels (null for null or another format).
std::shared_ptr<ui::Image> imageFromPixelBuffer(const std::shared_ptr<media::PixelBuffer>& buffer);

}  // namespace reelforge

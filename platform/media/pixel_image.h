#pragma once

#include <memory>

#include "platform/media/pixel_buffer.h"
#include "platform/ui/image.h"

namespace media {

// A BGRA pixel buffer as an image of the same pixels (null for null or another format).
std::shared_ptr<ui::Image> imageFromPixelBuffer(const std::shared_ptr<const PixelBuffer>& buffer);

}  // namespace media

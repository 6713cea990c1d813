#pragma once

#include <memory>

#include "platform/media/pixel_buffer.h"

namespace effectresources {

// A generated clip with a person who sways from side to side, and the person's mask as a mask
// movie codes it (grey = person, opaque). Deterministic for a time in seconds.
std::shared_ptr<media::PixelBuffer> sceneFrame(int width, int height, double seconds);
std::shared_ptr<media::PixelBuffer> sceneMask(int width, int height, double seconds);

}  // namespace effectresources

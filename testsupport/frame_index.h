#pragma once
// Reading back the index clips of testsupport/media_fixtures.h from our own decoded frames.

#include "platform/media/pixel_buffer.h"

namespace testsupport {

// The frame index a grey index frame shows (from its centre pixel), -1 for a black frame.
int frameIndexOf(const media::PixelBuffer& frame);

}  // namespace testsupport

/*
 * Recovers a frame's number from the brightness of its centre pixel, inverting the luma ramp that
 * indexClip draws.
 */
#include "testsupport/frame_index.h"

#include <cmath>

namespace testsupport {

int frameIndexOf(const media::PixelBuffer& frame) {
  const uint8_t* px = frame.pixelAt(frame.width() / 2, frame.height() / 2);
  const int level = frame.format() == media::PixelFormat::BGRA32 ? px[2] : px[1];
  // Frame 0 has luma 20, about level 5, which stays clear of black.
  if (level < 3) return -1;
  const double luma = level * 219.0 / 255.0 + 16.0;  // back to limited-range luma
  // Level 28 gives luma 40.05, hence frame 10.
  return static_cast<int>(std::lround((luma - 20.0) / 2.0));
}

}  // namespace testsupport

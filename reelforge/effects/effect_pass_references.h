#pragma once

#include <array>
#include <memory>

#include "platform/media/pixel_buffer.h"
#include "reelforge/compositor/drawer_test_support.h"

// Plain CPU forms of the effect shaders' formulas, for comparing the GPU passes with.
namespace reelforge::testing {

float smoothstep(float edge0, float edge1, float x);
// A mask's person value at a texture coordinate: its red channel through the soft threshold.
float maskValue(const media::PixelBuffer& mask, float u, float v);

// The mask passes at one pixel of a grid of gridWidth x gridHeight, as stored by the blending
// pipeline over a cleared target: (a, a, a, a * a).
RGBA sobelAt(const media::PixelBuffer& mask, int x, int y, float gridWidth, float gridHeight);
RGBA maskSizeIncreaseAt(const media::PixelBuffer& mask, int x, int y, float increment, float gridWidth,
                        float gridHeight);
RGBA alphaControlledIncreaseAt(const media::PixelBuffer& mask, int x, int y, float increment, float gridWidth,
                               float gridHeight);
RGBA smoothIncreaseAt(const media::PixelBuffer& outline, int x, int y, float increment,
                      const std::array<float, 4>& intensity, float gridWidth, float gridHeight);

// A whole pass over a grid into a new buffer, from one of the functions above.
template <class F>
std::shared_ptr<media::PixelBuffer> referencePass(int width, int height, F&& at) {
  auto out = media::PixelBuffer::create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      RGBA c = at(x, y);
      uint8_t* p = out->baseAddress() + out->bytesPerRow() * y + 4 * x;
      p[0] = toByte(c[2]);
      p[1] = toByte(c[1]);
      p[2] = toByte(c[0]);
      p[3] = toByte(c[3]);
    }
  }
  return out;
}

// Blend of a fragment colour over a destination pixel with source-over factors for colour and
// alpha alike.
RGBA blendOver(const RGBA& fragment, const RGBA& destination);

}  // namespace reelforge::testing

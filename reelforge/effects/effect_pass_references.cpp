/*
 * Computes on the CPU what the mask passes should store for one pixel, as expected values for
 * tests. growAt does the shared work: it takes the largest weighted mask value over the pixel
 * itself and four rings of twelve taps. The three growth references differ in the weight they pass
 * and in what they do with the result.
 */
#include "reelforge/effects/effect_pass_references.h"

#include <algorithm>
#include <cmath>

#include "reelforge/effects/mask_pass_drawer.h"

namespace reelforge::testing {

namespace {

struct Offset {
  float x, y;
};

Offset tapOffset(float r, int ring, int k) {
  // Rounded to whole pixels: for r = 22 the rings lie at 6, 11, 17 and 22.
  const float radius = std::floor(r * static_cast<float>(ring) / 4.0f + 0.5f);
  const float* d = MaskPassDrawer::kTapDirections[2 * k + (ring & 1)];
  return {std::floor(radius * d[0] + 0.5f), std::floor(radius * d[1] + 0.5f)};
}

// What source-over blending leaves of white with alpha a on a cleared target.
RGBA stored(float a) { return {a, a, a, a * a}; }

// The largest value over the 49 taps of the growth kernel, each weighted by weight(ring, offset).
template <class Weight>
float growAt(const media::PixelBuffer& mask, int x, int y, float increment, float gw, float gh, Weight&& weight) {
  const float u = (x + 0.5f) / gw, v = (y + 0.5f) / gh;
  // The centre counts at full weight, so growth never lowers a pixel's own value.
  float grown = maskValue(mask, u, v);
  for (int ring = 1; ring <= 4; ++ring) {
    for (int k = 0; k < 12; ++k) {
      const Offset o = tapOffset(increment, ring, k);
      grown = std::max(grown, maskValue(mask, u + o.x / gw, v + o.y / gh) * weight(ring, o));
    }
  }
  return grown;
}

}  // namespace

float smoothstep(float edge0, float edge1, float x) {
  // The two edges must differ, or this divides by zero. For edges 0.3 and 0.7 and x = 0.4, t is
  // 0.25 and the result 0.0625 * 2.5 = 0.156.
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float maskValue(const media::PixelBuffer& mask, float u, float v) {
  return smoothstep(0.3f, 0.7f, sample(mask, u, v)[0]);
}

RGBA sobelAt(const media::PixelBuffer& mask, int x, int y, float gw, float gh) {
  const float u = (x + 0.5f) / gw, v = (y + 0.5f) / gh;
  auto m = [&](int dx, int dy) { return maskValue(mask, u + dx / gw, v + dy / gh); };
  const float gx = (m(1, -1) + 2 * m(1, 0) + m(1, 1)) - (m(-1, -1) + 2 * m(-1, 0) + m(-1, 1));
  const float gy = (m(-1, 1) + 2 * m(0, 1) + m(1, 1)) - (m(-1, -1) + 2 * m(0, -1) + m(1, -1));
  // A straight step from 0 to 1 gives a gradient of 4; half of that is 2, which is cut to 1.
  return stored(std::clamp(std::sqrt(gx * gx + gy * gy) * 0.5f, 0.0f, 1.0f));
}

RGBA maskSizeIncreaseAt(const media::PixelBuffer& mask, int x, int y, float increment, float gw, float gh) {
  const float grown = growAt(mask, x, y, increment, gw, gh, [](int, Offset) { return 1.0f; });
  return stored(grown >= 0.5f ? 1.0f : 0.0f);
}

RGBA alphaControlledIncreaseAt(const media::PixelBuffer& mask, int x, int y, float increment, float gw, float gh) {
  const float r = std::max(increment, 1.0f);
  return stored(growAt(mask, x, y, increment, gw, gh,
                       [&](int, Offset o) { return 1.0f - 0.75f * std::min(std::hypot(o.x, o.y) / r, 1.0f); }));
}

RGBA smoothIncreaseAt(const media::PixelBuffer& outline, int x, int y, float increment,
                      const std::array<float, 4>& intensity, float gw, float gh) {
  const float r = std::max(increment, 1.0f);
  // At a distance of r the smoothstep argument is 0.8, which leaves 0.104 of the ring's intensity;
  // the fade reaches 0 at 1.25 * r.
  return stored(growAt(outline, x, y, increment, gw, gh, [&](int ring, Offset o) {
    return intensity[ring - 1] * (1.0f - smoothstep(0.0f, 1.25f * r, std::hypot(o.x, o.y)));
  }));
}

RGBA blendOver(const RGBA& f, const RGBA& d) {
  RGBA out;
  for (int i = 0; i < 4; ++i) out[i] = f[i] * f[3] + d[i] * (1.0f - f[3]);
  return out;
}

}  // namespace reelforge::testing

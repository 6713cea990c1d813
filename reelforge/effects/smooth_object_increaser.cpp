/*
 * Grows an outline or mask with a falloff by handing the inherited growth passes a weight
 * function, which they get together with the destination and the increment; a grid variant of the
 * pipeline is added at creation.
 */
#include "reelforge/effects/smooth_object_increaser.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<SmoothObjectIncreaser> SmoothObjectIncreaser::create() {
  auto drawer = made(std::shared_ptr<SmoothObjectIncreaser>(new SmoothObjectIncreaser()),
                     "smoothObjectIncreaser_vertex", "smoothObjectIncreaser_fragment");
  drawer->addGridVariant("smoothObjectIncreaser_vertex", "smoothObjectIncreaserOnGrid_fragment");
  return drawer;
}

SmoothObjectIncreaser::~SmoothObjectIncreaser() { core::log("Deinit =>> SmoothObjectIncreaser..."); }

bool SmoothObjectIncreaser::drawOutline(const TexturePtr& outlineTexture, double incrementSize,
                                        const std::vector<float>& outlineIntensity, core::Size renderSize,
                                        const TexturePtr& on) {
  // Four intensities from the inside out; a shorter array counts as zeros beyond its end.
  std::array<float, 4> four{};
  std::copy_n(outlineIntensity.begin(), std::min<size_t>(4, outlineIntensity.size()), four.begin());
  // The floor of 1 keeps the division in the weight function away from zero.
  const float r = std::max(static_cast<float>(incrementSize), 1.0f);
  auto weight = [&](int ring, float x, float y) {
    // Smoothstep falloff: with r = 8 the reach is 10, so a distance of 5 gives t = 0.5 and half
    // the ring's intensity. Rings count from 1.
    const float t = std::clamp(std::sqrt(x * x + y * y) / (1.25f * r), 0.0f, 1.0f);
    return four[static_cast<size_t>(ring - 1)] * (1.0f - t * t * (3.0f - 2.0f * t));
  };
  return encodeGrowthPasses(outlineTexture, renderSize, {{on, incrementSize, weight}});
}

}  // namespace reelforge

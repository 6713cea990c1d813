#include "reelforge/effects/smooth_object_increaser.h"

#include <algorithm>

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
  // The shader reads four values; a shorter array counts as zeros beyond its end.
  std::vector<float> four(4, 0.0f);
  std::copy_n(outlineIntensity.begin(), std::min<size_t>(4, outlineIntensity.size()), four.begin());
  auto intensity = metalSharedItem()->getBuffer(four);
  if (!intensity) return false;
  return encodeMaskPass(outlineTexture, on, 1, {incrementSize, renderSize.width, renderSize.height}, intensity);
}

}  // namespace reelforge

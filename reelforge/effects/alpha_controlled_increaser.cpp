/*
 * Grows a person mask outwards into one target through the base class's growth passes, giving each
 * tap a weight that falls with its distance.
 */
#include "reelforge/effects/alpha_controlled_increaser.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<AlphaControlledIncreaser> AlphaControlledIncreaser::create() {
  auto drawer = made(std::shared_ptr<AlphaControlledIncreaser>(new AlphaControlledIncreaser()),
                     "alphaControlledIncreaser_vertex", "alphaControlledIncreaser_fragment");
  drawer->addGridVariant("alphaControlledIncreaser_vertex", "alphaControlledIncreaserOnGrid_fragment");
  return drawer;
}

AlphaControlledIncreaser::~AlphaControlledIncreaser() { core::log("deinit =>> AlphaControlledIncreaser..."); }

bool AlphaControlledIncreaser::drawOutline(const TexturePtr& mlMaskTexture, double incrementSize, core::Size renderSize,
                                           const TexturePtr& on) {
  // The floor of 1 keeps the division by r defined when the increment is 0. With r = 20, an offset
  // of (6, 8) has length 10 and weighs 1 - 0.75 * 0.5 = 0.625.
  const float r = std::max(static_cast<float>(incrementSize), 1.0f);
  // The added border fades from opaque at the mask to a quarter at the full increment.
  return encodeGrowthPasses(mlMaskTexture, renderSize, {{on, incrementSize, [r](int, float x, float y) {
                                                           return 1.0f -
                                                                  0.75f * std::min(std::sqrt(x * x + y * y) / r, 1.0f);
                                                         }}});
}

}  // namespace reelforge

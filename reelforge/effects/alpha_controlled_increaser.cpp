#include "reelforge/effects/alpha_controlled_increaser.h"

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
  return encodeMaskPass(mlMaskTexture, on, 0, {incrementSize, renderSize.width, renderSize.height});
}

}  // namespace reelforge

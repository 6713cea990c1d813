#include "reelforge/effects/mask_size_increaser.h"

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<MaskSizeIncreaser> MaskSizeIncreaser::create() {
  auto drawer = made(std::shared_ptr<MaskSizeIncreaser>(new MaskSizeIncreaser()), "maskSizeIncreaser_vertex",
                     "maskSizeIncreaser_fragment");
  drawer->addGridVariant("maskSizeIncreaser_vertex", "maskSizeIncreaserOnGrid_fragment");
  return drawer;
}

MaskSizeIncreaser::~MaskSizeIncreaser() { core::log("Deinit =>> MaskSizeIncreaser..."); }

bool MaskSizeIncreaser::drawOutline(const TexturePtr& mlMaskTexture, double incrementSize, core::Size renderSize,
                                    const TexturePtr& on) {
  return encodeGrowthPass(mlMaskTexture, on, incrementSize, renderSize, [](int, float, float) { return 1.0f; });
}

}  // namespace reelforge

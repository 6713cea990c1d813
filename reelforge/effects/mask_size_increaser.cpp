#include "reelforge/effects/mask_size_increaser.h"

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<MaskSizeIncreaser> MaskSizeIncreaser::create() {
  return made(std::shared_ptr<MaskSizeIncreaser>(new MaskSizeIncreaser()), "maskSizeIncreaser_vertex",
              "maskSizeIncreaser_fragment");
}

MaskSizeIncreaser::~MaskSizeIncreaser() { core::log("Deinit =>> MaskSizeIncreaser..."); }

bool MaskSizeIncreaser::drawOutline(const TexturePtr& mlMaskTexture, double incrementSize, core::Size renderSize,
                                    const TexturePtr& on) {
  return encodeMaskPass(mlMaskTexture, on, 0, {incrementSize, renderSize.width, renderSize.height});
}

}  // namespace reelforge

/*
 * Draws the back and front effect images together with the mask and the frame in a single pass,
 * after deriving the effect coordinates from the back image.
 */
#include "reelforge/effects/orb_effects_drawer.h"

namespace reelforge {

std::shared_ptr<OrbEffectsDrawer> OrbEffectsDrawer::create() {
  return made(std::shared_ptr<OrbEffectsDrawer>(new OrbEffectsDrawer()), "orbsEffects_vertex", "orbsEffects_fragment");
}

bool OrbEffectsDrawer::drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                                  const TexturePtr& effectFrameTexBack, const TexturePtr& effectFrameTexFront,
                                  const TexturePtr& on) {
  // The back image is dereferenced for the coordinates below.
  if (!effectFrameTexBack) return false;
  prepareEffectCoordinates(*effectFrameTexBack);
  return encodeEffectPass({mlMaskTexture, videoFrameTexture, effectFrameTexBack, effectFrameTexFront}, on);
}

}  // namespace reelforge

/*
 * Hands its own outline texture and intensities to the base class's drawSingleBand and leaves the
 * drawing to it.
 */
#include "reelforge/effects/pink_glow_effect_drawer.h"

namespace reelforge {

std::shared_ptr<PinkGlowEffectDrawer> PinkGlowEffectDrawer::create() {
  return made(std::shared_ptr<PinkGlowEffectDrawer>(new PinkGlowEffectDrawer()), "pinkGlow_vertex",
              "pinkGlow_fragment");
}

bool PinkGlowEffectDrawer::applyEffect(const TexturePtr& mlMaskTexure, const TexturePtr& videoFrameTexure,
                                       const TexturePtr& effectFrameTexture, const TexturePtr& on) {
  return drawSingleBand(mlMaskTexure, videoFrameTexure, effectFrameTexture, on, pinkGlowOutlineTexture,
                        outlineIntensity);
}

// Drops this class's texture along with the base's; without the base call the base's own release
// would be skipped.
void PinkGlowEffectDrawer::deleteTex() {
  BandEffectDrawer::deleteTex();
  pinkGlowOutlineTexture.reset();
}

}  // namespace reelforge

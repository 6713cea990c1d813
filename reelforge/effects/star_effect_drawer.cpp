/*
 * Draws stars in a single band by lending the inherited band drawing its own outline texture and
 * intensities.
 */
#include "reelforge/effects/star_effect_drawer.h"

namespace reelforge {

std::shared_ptr<StarEffectDrawer> StarEffectDrawer::create() {
  return made(std::shared_ptr<StarEffectDrawer>(new StarEffectDrawer()), "starEffect_vertex", "starEffect_fragment");
}

bool StarEffectDrawer::applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                                   const TexturePtr& effectFrameTexture, const TexturePtr& on) {
  return drawSingleBand(mlMaskTexture, videoFrameTexture, effectFrameTexture, on, starsOutlineTexture,
                        outlineIntensity);
}

void StarEffectDrawer::deleteTex() {
  // The base releases its textures first; this override adds the one texture that the base does
  // not own.
  BandEffectDrawer::deleteTex();
  starsOutlineTexture.reset();
}

}  // namespace reelforge

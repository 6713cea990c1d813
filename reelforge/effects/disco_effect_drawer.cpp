/*
 * Grows one mask outline twice by 20, at half and at full intensity, and gives both bands with the
 * frame and the effect image to the final pass.
 */
#include "reelforge/effects/disco_effect_drawer.h"

namespace reelforge {

std::shared_ptr<DiscoEffectDrawer> DiscoEffectDrawer::create() {
  return made(std::shared_ptr<DiscoEffectDrawer>(new DiscoEffectDrawer()), "discoEffects_vertex",
              "discoEffects_fragment");
}

bool DiscoEffectDrawer::applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                                    const TexturePtr& effectFrameTexture, const TexturePtr& on) {
  bool drew = effectFrameTexture && outlineMask(mlMaskTexture);
  if (drew) {
    // Neither band is tested here: a failed one is null, and encodeEffectPass then answers false
    // without drawing.
    discoOutlineSmallTexture = growOutline(20, outlineIntensitySmall);
    discoOutlineBigTexture = growOutline(20, outlineIntensityBig);
    prepareEffectCoordinates(*effectFrameTexture);
    drew =
        encodeEffectPass({discoOutlineSmallTexture, discoOutlineBigTexture, videoFrameTexture, effectFrameTexture}, on);
  }
  deleteTex();
  return drew;
}

void DiscoEffectDrawer::deleteTex() {
  BandEffectDrawer::deleteTex();
  discoOutlineBigTexture.reset();
  discoOutlineSmallTexture.reset();
}

}  // namespace reelforge

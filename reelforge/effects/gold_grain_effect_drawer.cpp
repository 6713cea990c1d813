/*
 * Grows the person mask by 12 into a temporary texture of the draw size, then runs one effect pass
 * that reads the grown mask, the frame and the effect image and writes to the destination.
 */
#include "reelforge/effects/gold_grain_effect_drawer.h"

#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

std::shared_ptr<GoldGrainEffectDrawer> GoldGrainEffectDrawer::create() {
  return made(std::shared_ptr<GoldGrainEffectDrawer>(new GoldGrainEffectDrawer()), "goldGrainEffects_vertex",
              "goldGrainEffects_fragment");
}

bool GoldGrainEffectDrawer::applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                                        const TexturePtr& effectFrameTexture, const TexturePtr& on) {
  bigMaskTex = makeDrawSizeTexture();
  // The && chain tests effectFrameTexture first, so the dereference in the drew branch never meets
  // a null.
  bool drew =
      effectFrameTexture && bigMaskTex &&
      alphaControlledMaskIncreaser->drawOutline(mlMaskTexture, 12, VideoEditingConstants::videoDrawSize(), bigMaskTex);
  if (drew) {
    prepareEffectCoordinates(*effectFrameTexture);
    drew = encodeEffectPass({bigMaskTex, videoFrameTexture, effectFrameTexture}, on);
  }
  deleteTex();
  return drew;
}

}  // namespace reelforge

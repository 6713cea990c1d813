/*
 * Fills a halo round the person in two steps: the mask is first grown into a temporary texture,
 * then that texture, the mask, the effect image and the frame go into one blended pass.
 */
#include "reelforge/effects/streak_colorful_drawer.h"

#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

std::shared_ptr<StreakColorfulDrawer> StreakColorfulDrawer::create() {
  return made(std::shared_ptr<StreakColorfulDrawer>(new StreakColorfulDrawer()), "streakColorfulEffects_vertex",
              "streakColorfulEffects_fragment");
}

void StreakColorfulDrawer::createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) {
  buildPipeline(vertexFunction, fragmentFunction, enableSourceOverBlending);
}

bool StreakColorfulDrawer::applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                                       const TexturePtr& effectFrameTexture, const TexturePtr& on) {
  bigMaskTex = makeDrawSizeTexture();
  // The chain stops at the first failure, so nothing is grown without an effect image or a target
  // texture.
  bool drew = effectFrameTexture && bigMaskTex &&
              smoothObjectIncreaser->drawOutline(mlMaskTexture, 22, outlineIntensity,
                                                 VideoEditingConstants::videoDrawSize(), bigMaskTex);
  if (drew) {
    prepareEffectCoordinates(*effectFrameTexture);
    drew = encodeEffectPass({mlMaskTexture, bigMaskTex, effectFrameTexture, videoFrameTexture}, on);
  }
  // Reached on success and failure alike, so the temporary mask does not outlive the call.
  deleteTex();
  return drew;
}

}  // namespace reelforge

/*
 * Draws an effect image with the person mask and the video frame in one pass: the coordinates are
 * prepared from the effect image before encoding, and a missing effect image draws nothing.
 */
#include "reelforge/effects/scene_effects_drawer.h"

namespace reelforge {

std::shared_ptr<SceneEffectsDrawer> SceneEffectsDrawer::create() {
  return made(std::shared_ptr<SceneEffectsDrawer>(new SceneEffectsDrawer()), "sceneEffects_vertex",
              "sceneEffects_fragment");
}

bool SceneEffectsDrawer::drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                                    const TexturePtr& effectFrameTexture, const TexturePtr& on) {
  if (!effectFrameTexture) return false;
  prepareEffectCoordinates(*effectFrameTexture);
  return encodeEffectPass({mlMaskTexture, videoFrameTexture, effectFrameTexture}, on);
}

}  // namespace reelforge

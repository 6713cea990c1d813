/*
 * Copies the frame to the destination, then blends two outlines over it, one from the current mask
 * and one from the earlier one. Each outline grows its mask twice, into texSmall and texBig,
 * passes both to an effect pass and releases them, so the two members are reused in turn and calls
 * on one drawer must not overlap.
 */
#include "reelforge/effects/outline_effect_drawer.h"

#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

std::shared_ptr<OutlineEffectDrawer> OutlineEffectDrawer::create() {
  return made(std::shared_ptr<OutlineEffectDrawer>(new OutlineEffectDrawer()), "outlineEffects_vertex",
              "outlineEffects_fragment");
}

// Blending lets the outline pass leave the copied frame visible wherever its output is
// transparent.
void OutlineEffectDrawer::createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) {
  buildPipeline(vertexFunction, fragmentFunction, enableSourceOverBlending);
}

bool OutlineEffectDrawer::applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& prevmlMaskTexture,
                                      const TexturePtr& videoFrameTexture, const TexturePtr& effectTex1,
                                      const TexturePtr& effectTex2, const TexturePtr& on) {
  if (!basicDrawer->pipelineState || !videoFrameTexture || !on) return false;
  basicDrawer->draw({videoFrameTexture}, on, nullptr);
  // The frame is in the destination now: a missing outline leaves a whole frame, not a hole.
  bool first = applyOutline(mlMaskTexture, effectTex1, on);
  // Kept in a variable of its own so that the second outline is attempted even when the first
  // fails.
  bool second = applyOutline(prevmlMaskTexture, effectTex2, on);
  return first && second;
}

bool OutlineEffectDrawer::applyOutline(const TexturePtr& mlMaskTexture, const TexturePtr& effectTexture,
                                       const TexturePtr& offScreenFrameBuffer) {
  const auto size = VideoEditingConstants::videoDrawSize();
  texSmall = makeDrawSizeTexture();
  texBig = makeDrawSizeTexture();
  // Growth by 5 and by 7 leaves 2 grid pixels between the two edges; false keeps the frame already
  // in the destination.
  bool drew = texSmall && texBig &&
              maskSizeIncreaser->drawOutlines(mlMaskTexture, {{5, texSmall}, {7, texBig}}, size) &&
              drawOutline(texSmall, texBig, effectTexture, false, offScreenFrameBuffer);
  deleteTex();
  return drew;
}

bool OutlineEffectDrawer::drawOutline(const TexturePtr& smallMaskTexture, const TexturePtr& bigMaskTexture,
                                      const TexturePtr& effectFrameTexture, bool clearFrameBuffer,
                                      const TexturePtr& on) {
  if (!effectFrameTexture) return false;
  prepareEffectCoordinates(*effectFrameTexture);
  return encodeEffectPass({smallMaskTexture, bigMaskTexture, effectFrameTexture}, on, clearFrameBuffer);
}

void OutlineEffectDrawer::deleteTex() {
  texSmall.reset();
  texBig.reset();
}

}  // namespace reelforge

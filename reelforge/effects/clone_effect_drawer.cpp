/*
 * Draws the current frame with two earlier silhouettes in one pass. The mixing is left to the
 * fragment shader; the code here checks the inputs and binds three pairs of frame and mask with
 * two colours. The earlier pairs come from the caller, as no texture is kept between calls.
 */
#include "reelforge/effects/clone_effect_drawer.h"

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<CloneEffectDrawer> CloneEffectDrawer::create() {
  return made(std::shared_ptr<CloneEffectDrawer>(new CloneEffectDrawer()), "cloneEffects_vertex",
              "cloneEffects_fragment");
}

CloneEffectDrawer::~CloneEffectDrawer() { core::log("Deinit =>> CloneEffectDrawer..."); }

bool CloneEffectDrawer::drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& prevMaskTextureFirst,
                                   const TexturePtr& prevMaskTextureSecond, const TexturePtr& videoFrameTexture,
                                   const TexturePtr& prevVideoFrameTextureFirst,
                                   const TexturePtr& prevVideoFrameTextureSecond, const TexturePtr& on) {
  auto colour1 = metalSharedItem()->getBuffer(color1_);
  auto colour2 = metalSharedItem()->getBuffer(color2_);
  if (!pipelineState || !colour1 || !colour2 || !on) return false;
  // One absent history texture is enough to refuse the draw, so the caller must supply both
  // earlier pairs from the first call on.
  for (const auto* t : {&mlMaskTexture, &prevMaskTextureFirst, &prevMaskTextureSecond, &videoFrameTexture,
                        &prevVideoFrameTextureFirst, &prevVideoFrameTextureSecond}) {
    if (!*t) return false;
  }
  // The older pair is bound first.
  encodePass({prevVideoFrameTextureSecond}, on, nullptr, true, [&](gpu::RenderCommandEncoder& encoder) {
    encoder.setFragmentTexture(prevMaskTextureSecond, 1);
    encoder.setFragmentTexture(prevVideoFrameTextureFirst, 2);
    encoder.setFragmentTexture(prevMaskTextureFirst, 3);
    encoder.setFragmentTexture(videoFrameTexture, 4);
    encoder.setFragmentTexture(mlMaskTexture, 5);
    // color1 belongs to the more recent copy and color2 to the older, so the colours run opposite
    // to the texture order above.
    encoder.setFragmentBuffer(colour1, 0, 6);
    encoder.setFragmentBuffer(colour2, 0, 7);
  });
  return true;
}

}  // namespace reelforge

/*
 * Composes the echo in one pass from four textures, the earlier and the current frame with their
 * masks, plus a colour buffer. Nothing is encoded unless all of them, the pipeline and the
 * destination are present.
 */
#include "reelforge/effects/pink_echo_drawer.h"

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<PinkEchoDrawer> PinkEchoDrawer::create() {
  return made(std::shared_ptr<PinkEchoDrawer>(new PinkEchoDrawer()), "pinkEchoEffects_vertex",
              "pinkEchoEffects_fragment");
}

PinkEchoDrawer::~PinkEchoDrawer() { core::log("Deinit =>> PinkEchoDrawer..."); }

bool PinkEchoDrawer::drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& prevMaskTexture,
                                const TexturePtr& videoFrameTexture, const TexturePtr& prevFrameTexture,
                                const TexturePtr& on) {
  auto colour = metalSharedItem()->getBuffer(echoColor_);
  if (!pipelineState || !colour || !mlMaskTexture || !prevMaskTexture || !videoFrameTexture || !prevFrameTexture || !on)
    return false;
  // The earlier frame goes in as the pass's own input; the callback adds the other textures at 1
  // to 3, an order the fragment function depends on.
  encodePass({prevFrameTexture}, on, nullptr, true, [&](gpu::RenderCommandEncoder& encoder) {
    encoder.setFragmentTexture(prevMaskTexture, 1);
    encoder.setFragmentTexture(videoFrameTexture, 2);
    encoder.setFragmentTexture(mlMaskTexture, 3);
    encoder.setFragmentBuffer(colour, 0, 4);
  });
  return true;
}

}  // namespace reelforge

/*
 * Draws one texture onto another through a textured quad, optionally in grey; doSimplePass loads
 * the quad and sets the switches, and draw encodes the pass from them.
 */
#include "reelforge/compositor/simple_pass_drawer.h"

namespace reelforge {

std::shared_ptr<SimplePassDrawer> SimplePassDrawer::create() {
  return made(std::shared_ptr<SimplePassDrawer>(new SimplePassDrawer()), "simplePass_vertex", "simplePass_fragment");
}

void SimplePassDrawer::doSimplePass(const float* vertexData, const float* textureData, bool clear, bool gray,
                                    const std::shared_ptr<gpu::Texture>& inputTexture,
                                    const std::shared_ptr<gpu::Texture>& destinationTexture) {
  // Comes before draw, which takes no geometry of its own.
  loadQuad(vertexData, textureData);
  shouldClearBuffer = clear;
  if (gray) shouldUseGray = 1;
  draw({inputTexture}, destinationTexture, nullptr);
}

void SimplePassDrawer::draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture,
                            const std::shared_ptr<gpu::Texture>& on,
                            const std::shared_ptr<gpu::Drawable>& presentDrawble) {
  // Copied to a local so that the encoder callback captures the value itself, not the drawer.
  int64_t gray = shouldUseGray;
  encodePass(texture, on, presentDrawble, shouldClearBuffer,
             [gray](gpu::RenderCommandEncoder& e) { e.setFragmentBytes(&gray, sizeof gray, 0); });
}

}  // namespace reelforge

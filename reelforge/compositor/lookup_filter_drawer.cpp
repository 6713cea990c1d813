/*
 * Draws one quad in which an input texture is coloured through a lookup image. doFilter loads the
 * quad and records the clear flag before it calls draw, and draw hands the textures to the
 * inherited encodePass with a callback that binds the lookup image and the strength.
 */
#include "reelforge/compositor/lookup_filter_drawer.h"

namespace reelforge {

std::shared_ptr<LookupFilterDrawer> LookupFilterDrawer::create() {
  return made(std::shared_ptr<LookupFilterDrawer>(new LookupFilterDrawer()), "lookup_filter_vertex",
              "lookup_filter_fragment");
}

void LookupFilterDrawer::doFilter(const float* vertexData, const float* textureData, bool clear,
                                  const std::shared_ptr<gpu::Texture>& inputTexture,
                                  const std::shared_ptr<gpu::Texture>& lookupTexture,
                                  const std::shared_ptr<gpu::Texture>& destinationTexture) {
  loadQuad(vertexData, textureData);
  shouldClearBuffer = clear;
  draw({inputTexture, lookupTexture}, destinationTexture, nullptr);
}

void LookupFilterDrawer::draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture,
                              const std::shared_ptr<gpu::Texture>& on,
                              const std::shared_ptr<gpu::Drawable>& presentDrawble) {
  // Copied into locals so that the callback holds its own strength and its own reference to the
  // lookup texture. A list with one entry leaves the lookup null.
  float strength = intensity;
  std::shared_ptr<gpu::Texture> lookup = texture.size() > 1 ? texture[1] : nullptr;
  encodePass(texture, on, presentDrawble, shouldClearBuffer, [strength, lookup](gpu::RenderCommandEncoder& e) {
    e.setFragmentTexture(lookup, 1);
    e.setFragmentBytes(&strength, sizeof strength, 0);
  });
}

}  // namespace reelforge

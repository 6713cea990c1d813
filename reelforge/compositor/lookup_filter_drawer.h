#pragma once

#include <memory>

#include "reelforge/compositor/basic_drawer.h"

namespace reelforge {

// Colours a texture through a 512 x 512 lookup image ("lookup_filter_vertex" /
// "lookup_filter_fragment"): input at fragment texture 0, lookup image at fragment texture 1,
// intensity at fragment buffer 0.
class LookupFilterDrawer : public BasicDrawer {
public:
  static std::shared_ptr<LookupFilterDrawer> create();

  bool shouldClearBuffer = true;
  float intensity = 1.0f;

  void doFilter(const float* vertexData, const float* textureData, bool shouldClearBuffer,
                const std::shared_ptr<gpu::Texture>& inputTexture, const std::shared_ptr<gpu::Texture>& lookupTexture,
                const std::shared_ptr<gpu::Texture>& destinationTexture);
  void draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture, const std::shared_ptr<gpu::Texture>& on,
            const std::shared_ptr<gpu::Drawable>& presentDrawble = nullptr) override;

protected:
  LookupFilterDrawer() = default;
};

}  // namespace reelforge

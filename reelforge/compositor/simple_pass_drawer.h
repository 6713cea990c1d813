#pragma once

#include <cstdint>
#include <memory>

#include "reelforge/compositor/basic_drawer.h"

namespace reelforge {

// Copies a texture into another over a quad ("simplePass_vertex" / "simplePass_fragment");
// with the grey switch on it draws the input's luminance instead.
class SimplePassDrawer : public BasicDrawer {
public:
  static std::shared_ptr<SimplePassDrawer> create();

  bool shouldClearBuffer = true;
  int64_t shouldUseGray = 0;  // handed to fragment buffer 0 as 8 bytes: 0 off, 1 on

  // vertexData and textureData point to 8 floats each and are read during the call only. A
  // true shouldUseGray turns grey on for this and every later pass; false leaves it as it is.
  void doSimplePass(const float* vertexData, const float* textureData, bool shouldClearBuffer, bool shouldUseGray,
                    const std::shared_ptr<gpu::Texture>& inputTexture,
                    const std::shared_ptr<gpu::Texture>& destinationTexture);
  void draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture, const std::shared_ptr<gpu::Texture>& on,
            const std::shared_ptr<gpu::Drawable>& presentDrawble = nullptr) override;

protected:
  SimplePassDrawer() = default;
};

}  // namespace reelforge

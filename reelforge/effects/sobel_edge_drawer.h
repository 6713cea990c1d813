#pragma once

#include <memory>

#include "platform/core/geometry.h"
#include "reelforge/effects/mask_pass_drawer.h"

namespace reelforge {

// The outline of the person mask: Sobel edges on a grid of renderSize, white with the edge strength as alpha.
class SobelEdgeDrawer : public MaskPassDrawer {
public:
  static std::shared_ptr<SobelEdgeDrawer> create();
  ~SobelEdgeDrawer() override;

  bool createMaskOutline(const TexturePtr& mlMaskTexture, core::Size renderSize, const TexturePtr& on);

protected:
  SobelEdgeDrawer() = default;
};

}  // namespace reelforge

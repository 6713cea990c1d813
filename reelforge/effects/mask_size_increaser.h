#pragma once

#include <memory>

#include "platform/core/geometry.h"
#include "reelforge/effects/mask_pass_drawer.h"

namespace reelforge {

// The person mask dilated by incrementSize grid pixels, with a hard edge.
class MaskSizeIncreaser : public MaskPassDrawer {
public:
  static std::shared_ptr<MaskSizeIncreaser> create();
  ~MaskSizeIncreaser() override;

  bool drawOutline(const TexturePtr& mlMaskTexture, double incrementSize, core::Size renderSize, const TexturePtr& on);

protected:
  MaskSizeIncreaser() = default;
};

}  // namespace reelforge

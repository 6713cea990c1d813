#pragma once

#include <memory>

#include "platform/core/geometry.h"
#include "reelforge/effects/mask_pass_drawer.h"

namespace reelforge {

// The person mask dilated by incrementSize grid pixels, the added border fading with distance.
class AlphaControlledIncreaser : public MaskPassDrawer {
public:
  static std::shared_ptr<AlphaControlledIncreaser> create();
  ~AlphaControlledIncreaser() override;

  bool drawOutline(const TexturePtr& mlMaskTexture, double incrementSize, core::Size renderSize, const TexturePtr& on);

protected:
  AlphaControlledIncreaser() = default;
};

}  // namespace reelforge

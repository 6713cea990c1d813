#pragma once

#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "reelforge/effects/mask_pass_drawer.h"

namespace reelforge {

// An outline or mask grown by incrementSize grid pixels with a smooth falloff, scaled from the inside outwards by four
// intensities.
class SmoothObjectIncreaser : public MaskPassDrawer {
public:
  static std::shared_ptr<SmoothObjectIncreaser> create();
  ~SmoothObjectIncreaser() override;

  bool drawOutline(const TexturePtr& outlineTexture, double incrementSize, const std::vector<float>& outlineIntensity,
                   core::Size renderSize, const TexturePtr& on);

protected:
  SmoothObjectIncreaser() = default;
};

}  // namespace reelforge

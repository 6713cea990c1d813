#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/core/geometry.h"
#include "reelforge/effects/mask_pass_drawer.h"

namespace reelforge {

// The person mask dilated by incrementSize grid pixels, with a hard edge.
class MaskSizeIncreaser : public MaskPassDrawer {
public:
  static std::shared_ptr<MaskSizeIncreaser> create();
  ~MaskSizeIncreaser() override;

  bool drawOutline(const TexturePtr& mlMaskTexture, double incrementSize, core::Size renderSize, const TexturePtr& on);
  // The same mask grown by several increments, each into its own texture; a mask of another size
  // is thresholded onto the grid once for all of them.
  bool drawOutlines(const TexturePtr& mlMaskTexture, std::initializer_list<std::pair<double, TexturePtr>> increments,
                    core::Size renderSize);

protected:
  MaskSizeIncreaser() = default;
};

}  // namespace reelforge

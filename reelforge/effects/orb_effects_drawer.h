#pragma once

#include <memory>

#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// Orbs1 to Orbs4: the back image behind the person and the front image over everything, both
// placed by the back image's aspect-fill coordinates.
class OrbEffectsDrawer : public EffectDrawer {
public:
  static std::shared_ptr<OrbEffectsDrawer> create();

  bool drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                  const TexturePtr& effectFrameTexBack, const TexturePtr& effectFrameTexFront, const TexturePtr& on);

protected:
  OrbEffectsDrawer() = default;
};

}  // namespace reelforge

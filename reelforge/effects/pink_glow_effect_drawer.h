#pragma once

#include <memory>
#include <vector>

#include "reelforge/effects/band_effect_drawer.h"

namespace reelforge {

// Pink Glow: a soft band round the silhouette, lit by the effect image.
class PinkGlowEffectDrawer : public BandEffectDrawer {
public:
  static std::shared_ptr<PinkGlowEffectDrawer> create();

  TexturePtr pinkGlowOutlineTexture;  // the grown band, during a call only
  const std::vector<float> outlineIntensity{0.5f, 0.5f, 0.5f, 0.5f};

  bool applyEffect(const TexturePtr& mlMaskTexure, const TexturePtr& videoFrameTexure,
                   const TexturePtr& effectFrameTexture, const TexturePtr& on);

protected:
  PinkGlowEffectDrawer() = default;
  void deleteTex() override;
};

}  // namespace reelforge

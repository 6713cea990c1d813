#pragma once

#include <memory>
#include <vector>

#include "reelforge/effects/band_effect_drawer.h"

namespace reelforge {

// Stars: the effect image's stars drawn in a band round the silhouette.
class StarEffectDrawer : public BandEffectDrawer {
public:
  static std::shared_ptr<StarEffectDrawer> create();

  TexturePtr starsOutlineTexture;  // the grown band, during a call only
  const std::vector<float> outlineIntensity{1.0f, 1.0f, 1.0f, 1.0f};

  bool applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                   const TexturePtr& effectFrameTexture, const TexturePtr& on);

protected:
  StarEffectDrawer() = default;
  void deleteTex() override;
};

}  // namespace reelforge

#pragma once

#include <memory>
#include <vector>

#include "reelforge/effects/band_effect_drawer.h"

namespace reelforge {

// Disco: two bands of the same width and different intensities round the silhouette, lit by the
// effect image.
class DiscoEffectDrawer : public BandEffectDrawer {
public:
  static std::shared_ptr<DiscoEffectDrawer> create();

  TexturePtr discoOutlineSmallTexture;  // during a call only
  TexturePtr discoOutlineBigTexture;    // during a call only
  const std::vector<float> outlineIntensitySmall{0.5f, 0.5f, 0.5f, 0.5f};
  const std::vector<float> outlineIntensityBig{1.0f, 1.0f, 1.0f, 1.0f};

  bool applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                   const TexturePtr& effectFrameTexture, const TexturePtr& on);

protected:
  DiscoEffectDrawer() = default;
  void deleteTex() override;
};

}  // namespace reelforge

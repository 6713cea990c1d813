#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reelforge/effects/effect_drawer.h"
#include "reelforge/effects/smooth_object_increaser.h"

namespace reelforge {

// Colorful and Streak: the halo round the person (the grown mask without the person) filled with
// the effect image, blended over the cleared destination.
class StreakColorfulDrawer : public EffectDrawer {
public:
  static std::shared_ptr<StreakColorfulDrawer> create();

  std::shared_ptr<SmoothObjectIncreaser> smoothObjectIncreaser = SmoothObjectIncreaser::create();
  TexturePtr bigMaskTex;  // during a call only
  const std::vector<float> outlineIntensity{1.0f, 1.0f, 1.0f, 1.0f};

  bool applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                   const TexturePtr& effectFrameTexture, const TexturePtr& on);
  void createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) override;

protected:
  StreakColorfulDrawer() = default;
  void deleteTex() { bigMaskTex.reset(); }
};

}  // namespace reelforge

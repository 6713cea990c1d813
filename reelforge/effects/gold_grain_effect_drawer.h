#pragma once

#include <memory>

#include "reelforge/effects/alpha_controlled_increaser.h"
#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// Gold Grain: the border of the mask grown with falling alpha, grained with the effect image.
class GoldGrainEffectDrawer : public EffectDrawer {
public:
  static std::shared_ptr<GoldGrainEffectDrawer> create();

  std::shared_ptr<AlphaControlledIncreaser> alphaControlledMaskIncreaser = AlphaControlledIncreaser::create();
  TexturePtr bigMaskTex;  // during a call only

  bool applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                   const TexturePtr& effectFrameTexture, const TexturePtr& on);

protected:
  GoldGrainEffectDrawer() = default;
  void deleteTex() { bigMaskTex.reset(); }
};

}  // namespace reelforge

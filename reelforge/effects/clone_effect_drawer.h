#pragma once

#include <array>
#include <memory>

#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// Clone: two earlier copies of the person behind the current one, each in its own colour.
class CloneEffectDrawer : public BasicDrawer {
public:
  static std::shared_ptr<CloneEffectDrawer> create();
  ~CloneEffectDrawer() override;

  // "First" is the more recent earlier copy, "Second" the older one.
  bool drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& prevMaskTextureFirst,
                  const TexturePtr& prevMaskTextureSecond, const TexturePtr& videoFrameTexture,
                  const TexturePtr& prevVideoFrameTextureFirst, const TexturePtr& prevVideoFrameTextureSecond,
                  const TexturePtr& on);

  const std::array<float, 4>& color1() const { return color1_; }
  const std::array<float, 4>& color2() const { return color2_; }

protected:
  CloneEffectDrawer() = default;

private:
  std::array<float, 4> color1_{1.0f, 0.2f, 209.0f / 255.0f, 0.8f};
  std::array<float, 4> color2_{117.0f / 255.0f, 136.0f / 255.0f, 1.0f, 0.8f};
};

}  // namespace reelforge

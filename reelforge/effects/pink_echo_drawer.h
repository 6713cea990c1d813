#pragma once

#include <array>
#include <memory>

#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// Pink Echo: the person of a moment earlier, tinted pink, behind the current one.
class PinkEchoDrawer : public BasicDrawer {
public:
  static std::shared_ptr<PinkEchoDrawer> create();
  ~PinkEchoDrawer() override;

  bool drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& prevMaskTexture,
                  const TexturePtr& videoFrameTexture, const TexturePtr& prevFrameTexture, const TexturePtr& on);

  const std::array<float, 4>& echoColor() const { return echoColor_; }

protected:
  PinkEchoDrawer() = default;

private:
  std::array<float, 4> echoColor_{249.0f / 255.0f, 39.0f / 255.0f, 1.0f, 1.0f};
};

}  // namespace reelforge

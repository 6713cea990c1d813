#pragma once

#include <memory>

#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// Polygon, Disco Light, Tunnel, Juicy and Gold Rings: the effect image over the frame wherever
// the person is not. The five differ only in their image sequences.
class SceneEffectsDrawer : public EffectDrawer {
public:
  static std::shared_ptr<SceneEffectsDrawer> create();

  bool drawEffect(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                  const TexturePtr& effectFrameTexture, const TexturePtr& on);

protected:
  SceneEffectsDrawer() = default;
};

}  // namespace reelforge

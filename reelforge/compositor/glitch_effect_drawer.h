#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "reelforge/compositor/basic_drawer.h"

namespace reelforge {

// One of the 19 glitch looks, "glitch_filter_<n>_vertex" / "glitch_filter_<n>_fragment" for the
// filter index n (0 to 18), animated by the frame's time: fragment buffer 0 = videoFrameTime in
// milliseconds, fragment buffer 1 = effectSliderValue.
class GlitchEffectDrawer : public BasicDrawer {
public:
  static std::shared_ptr<GlitchEffectDrawer> create(int64_t filterIndex);
  static std::string vertexFunctionName(int64_t filterIndex);
  static std::string fragmentFunctionName(int64_t filterIndex);

  bool shouldClearBuffer = true;
  float videoFrameTime = 0.0f;  // milliseconds
  float effectSliderValue = 0.25f;

  // videoFrameTime is in seconds; the drawer keeps it in milliseconds.
  void doGlitchEffect(const float* vertexData, const float* textureData, bool shouldClearBuffer,
                      const std::shared_ptr<gpu::Texture>& inputTexture,
                      const std::shared_ptr<gpu::Texture>& destinationTexture, float videoFrameTime);
  void draw(const std::vector<std::shared_ptr<gpu::Texture>>& texture, const std::shared_ptr<gpu::Texture>& on,
            const std::shared_ptr<gpu::Drawable>& presentDrawble = nullptr) override;

protected:
  GlitchEffectDrawer() = default;
  // The looks shift, split and blur: they read neighbouring texels and stay bilinear.
  bool readsInputAtOwnCoordinate() const override { return false; }
};

}  // namespace reelforge

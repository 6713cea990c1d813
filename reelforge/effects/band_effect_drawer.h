#pragma once

#include <memory>
#include <vector>

#include "reelforge/effects/effect_drawer.h"
#include "reelforge/effects/smooth_object_increaser.h"
#include "reelforge/effects/sobel_edge_drawer.h"

namespace reelforge {

// The common part of Pink Glow, Stars and Disco: the mask's Sobel outline, widened into bands
// round the silhouette by smooth growth, at the draw size.
class BandEffectDrawer : public EffectDrawer {
public:
  ~BandEffectDrawer() override;

  std::shared_ptr<SobelEdgeDrawer> sobelEdgeDrawer;
  std::shared_ptr<SmoothObjectIncreaser> smoothObjectIncreaser;
  TexturePtr sobelEdgeTexture;  // during a call only

protected:
  BandEffectDrawer();
  // The Sobel outline of the mask into a new sobelEdgeTexture; false when it could not be drawn.
  bool outlineMask(const TexturePtr& mlMaskTexture);
  // A new band: sobelEdgeTexture grown by the increment with these intensities; none on failure.
  TexturePtr growOutline(double incrementSize, const std::vector<float>& outlineIntensity);
  // Outline, one band of increment 22 into `band`, and the final pass with the band, the frame
  // and the effect image; the intermediates are dropped before it returns.
  bool drawSingleBand(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                      const TexturePtr& effectFrameTexture, const TexturePtr& on, TexturePtr& band,
                      const std::vector<float>& outlineIntensity);
  virtual void deleteTex();
};

}  // namespace reelforge

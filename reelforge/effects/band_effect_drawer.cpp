/*
 * Turns a person mask into a soft band round the silhouette and hands it to the final effect pass.
 * The outline goes into sobelEdgeTexture first and growOutline reads it from there, so outlineMask
 * must have succeeded before growOutline is called. The texture lives only until deleteTex.
 */
#include "reelforge/effects/band_effect_drawer.h"

#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

BandEffectDrawer::BandEffectDrawer()
    : sobelEdgeDrawer(SobelEdgeDrawer::create()), smoothObjectIncreaser(SmoothObjectIncreaser::create()) {}

BandEffectDrawer::~BandEffectDrawer() { sobelEdgeTexture.reset(); }

bool BandEffectDrawer::outlineMask(const TexturePtr& mlMaskTexture) {
  sobelEdgeTexture = makeDrawSizeTexture();
  return sobelEdgeTexture &&
         sobelEdgeDrawer->createMaskOutline(mlMaskTexture, VideoEditingConstants::videoDrawSize(), sobelEdgeTexture);
}

TexturePtr BandEffectDrawer::growOutline(double incrementSize, const std::vector<float>& outlineIntensity) {
  auto band = makeDrawSizeTexture();
  if (!band || !smoothObjectIncreaser->drawOutline(sobelEdgeTexture, incrementSize, outlineIntensity,
                                                   VideoEditingConstants::videoDrawSize(), band))
    return nullptr;
  return band;
}

bool BandEffectDrawer::drawSingleBand(const TexturePtr& mlMaskTexture, const TexturePtr& videoFrameTexture,
                                      const TexturePtr& effectFrameTexture, const TexturePtr& on, TexturePtr& band,
                                      const std::vector<float>& outlineIntensity) {
  bool drew = effectFrameTexture && outlineMask(mlMaskTexture);
  // A failed outline leaves band as the caller passed it, which is why the next test looks at drew
  // as well.
  if (drew) band = growOutline(22, outlineIntensity);
  if (drew && band) {
    prepareEffectCoordinates(*effectFrameTexture);
    drew = encodeEffectPass({band, videoFrameTexture, effectFrameTexture}, on);
  } else {
    drew = false;
  }
  // Reached on success and failure alike, and virtual, so an override can drop a subclass's own
  // textures here too.
  deleteTex();
  return drew;
}

void BandEffectDrawer::deleteTex() { sobelEdgeTexture.reset(); }

}  // namespace reelforge

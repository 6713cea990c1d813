#pragma once

#include <memory>
#include <string>

#include "reelforge/effects/effect_drawer.h"
#include "reelforge/effects/mask_size_increaser.h"

namespace reelforge {

// Outlines 1 and 2: the frame, with a ring round the current silhouette filled with image 1 and
// a ring round the silhouette of two frames earlier filled with image 2, blended over it.
class OutlineEffectDrawer : public EffectDrawer {
public:
  static std::shared_ptr<OutlineEffectDrawer> create();

  std::shared_ptr<BasicDrawer> basicDrawer = BasicDrawer::create("basic_vertex", "basic_fragment");
  std::shared_ptr<MaskSizeIncreaser> maskSizeIncreaser = MaskSizeIncreaser::create();
  TexturePtr texBig;    // mask grown by 7, during one outline only
  TexturePtr texSmall;  // mask grown by 5, during one outline only

  bool applyEffect(const TexturePtr& mlMaskTexture, const TexturePtr& prevmlMaskTexture,
                   const TexturePtr& videoFrameTexture, const TexturePtr& effectTex1, const TexturePtr& effectTex2,
                   const TexturePtr& on);
  void createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) override;

protected:
  OutlineEffectDrawer() = default;

private:
  bool applyOutline(const TexturePtr& mlMaskTexture, const TexturePtr& effectTexture,
                    const TexturePtr& offScreenFrameBuffer);
  bool drawOutline(const TexturePtr& smallMaskTexture, const TexturePtr& bigMaskTexture,
                   const TexturePtr& effectFrameTexture, bool clearFrameBuffer, const TexturePtr& on);
  void deleteTex();
};

}  // namespace reelforge

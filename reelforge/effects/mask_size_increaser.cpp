/*
 * Grows a mask by one or several increments by turning each request into a Growth and passing them
 * all to encodeGrowthPasses, so one input serves every output. An empty list draws nothing and
 * returns false.
 */
#include "reelforge/effects/mask_size_increaser.h"

#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<MaskSizeIncreaser> MaskSizeIncreaser::create() {
  auto drawer = made(std::shared_ptr<MaskSizeIncreaser>(new MaskSizeIncreaser()), "maskSizeIncreaser_vertex",
                     "maskSizeIncreaser_fragment");
  drawer->addGridVariant("maskSizeIncreaser_vertex", "maskSizeIncreaserOnGrid_fragment");
  return drawer;
}

MaskSizeIncreaser::~MaskSizeIncreaser() { core::log("Deinit =>> MaskSizeIncreaser..."); }

bool MaskSizeIncreaser::drawOutline(const TexturePtr& mlMaskTexture, double incrementSize, core::Size renderSize,
                                    const TexturePtr& on) {
  return drawOutlines(mlMaskTexture, {{incrementSize, on}}, renderSize);
}

bool MaskSizeIncreaser::drawOutlines(const TexturePtr& mlMaskTexture,
                                     std::initializer_list<std::pair<double, TexturePtr>> increments,
                                     core::Size renderSize) {
  std::vector<Growth> growths;
  for (const auto& [increment, on] : increments) {
    // The constant weight gives taps of every ring and direction an equal say, so the grown shape
    // does not fade with distance.
    growths.push_back({on, increment, [](int, float, float) { return 1.0f; }});
  }
  return encodeGrowthPasses(mlMaskTexture, renderSize, growths);
}

}  // namespace reelforge

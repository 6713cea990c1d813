#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// The common part of the mask passes: a blending pipeline (white with the shape's strength as
// alpha, over a cleared target) and one pass from an input texture into an output.
//
// A mask of another size than the output is read through filtering at every tap; a pass with an
// OnGrid variant thresholds such a mask onto the output's grid once and lets the variant read
// that grid texel for texel instead: the same spots of the mask, a fraction of the cost.
class MaskPassDrawer : public BasicDrawer {
public:
  void createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) override;

  // The 48 taps of a growth kernel of this increment round the centre: 4 rings of 12 at whole
  // grid pixels, the odd rings turned by 15 degrees. Per tap four floats: the offset in texture
  // coordinates of a grid of that size, weight(ring 1...4, offset in grid pixels), and 0.
  // Unit directions every 15 degrees: even rings use the even entries, odd rings the odd ones.
  static const float kTapDirections[24][2];
  using TapWeight = std::function<float(int ring, float x, float y)>;
  static std::vector<float> growthTaps(double increment, core::Size grid, const TapWeight& weight);

protected:
  MaskPassDrawer() = default;
  // Makes the variant of this pass that reads a thresholded grid (its fragment function) and the
  // threshold pass in front of it.
  void addGridVariant(const std::string& vertexFunction, const std::string& fragmentFunction);
  // Fragment bytes 0, 1, ... get the values as 32-bit floats. False, with nothing drawn, without
  // a pipeline, a queue or either texture.
  bool encodeMaskPass(const TexturePtr& input, const TexturePtr& output, std::initializer_list<double> values);
  // Growth passes of one input, each with growthTaps() in fragment bytes 0; a mask thresholded
  // onto the grid once for all of them.
  struct Growth {
    TexturePtr output;
    double increment;
    TapWeight weight;
  };
  bool encodeGrowthPasses(const TexturePtr& input, core::Size grid, const std::vector<Growth>& growths);

private:
  using Bind = std::function<void(gpu::RenderCommandEncoder&)>;
  struct Target {
    TexturePtr output;
    Bind bind;
  };
  bool encodeRouted(const TexturePtr& input, const std::vector<Target>& targets);
  bool encodeOwnPass(const TexturePtr& input, const TexturePtr& output, const Bind& bind);

  std::shared_ptr<MaskPassDrawer> threshold_;  // mask -> grid of the output's size
  std::shared_ptr<MaskPassDrawer> onGrid_;     // this pass reading the thresholded grid
};

}  // namespace reelforge

#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// The common part of the mask passes: a blending pipeline (white with the shape's strength as
// alpha, over a cleared target) and one pass from an input texture into an output, with the
// pass's numbers as inline fragment floats.
//
// A mask of another size than the output is read through filtering at every tap; a pass with an
// OnGrid variant thresholds such a mask onto the output's grid once and lets the variant read
// that grid texel for texel instead: the same spots of the mask, a fraction of the cost.
class MaskPassDrawer : public BasicDrawer {
public:
  void createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) override;

protected:
  MaskPassDrawer() = default;
  // Makes the variant of this pass that reads a thresholded grid (its fragment function) and the
  // threshold pass in front of it.
  void addGridVariant(const std::string& vertexFunction, const std::string& fragmentFunction);
  // Fragment bytes firstIndex, firstIndex + 1, ... get the values as 32-bit floats. False, with
  // nothing drawn, without a pipeline, a queue or either texture.
  bool encodeMaskPass(const TexturePtr& input, const TexturePtr& output, int firstIndex,
                      std::initializer_list<double> values,
                      const std::shared_ptr<gpu::Buffer>& fragmentBuffer0 = nullptr);

private:
  bool encodeOwnPass(const TexturePtr& input, const TexturePtr& output, int firstIndex,
                     std::initializer_list<double> values, const std::shared_ptr<gpu::Buffer>& fragmentBuffer0);

  std::shared_ptr<MaskPassDrawer> threshold_;  // mask -> grid of the output's size
  std::shared_ptr<MaskPassDrawer> onGrid_;     // this pass reading the thresholded grid
};

}  // namespace reelforge

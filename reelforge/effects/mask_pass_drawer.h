#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "reelforge/effects/effect_drawer.h"

namespace reelforge {

// The common part of the mask passes: a blending pipeline (white with the shape's strength as
// alpha, over a cleared target) and one pass from an input texture into an output, with the
// pass's numbers as inline fragment floats.
class MaskPassDrawer : public BasicDrawer {
public:
  void createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) override;

protected:
  MaskPassDrawer() = default;
  // Fragment bytes firstIndex, firstIndex + 1, ... get the values as 32-bit floats. False, with
  // nothing drawn, without a pipeline, a queue or either texture.
  bool encodeMaskPass(const TexturePtr& input, const TexturePtr& output, int firstIndex,
                      std::initializer_list<double> values,
                      const std::shared_ptr<gpu::Buffer>& fragmentBuffer0 = nullptr);
};

}  // namespace reelforge

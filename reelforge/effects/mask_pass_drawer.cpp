#include "reelforge/effects/mask_pass_drawer.h"

#include <vector>

#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

void MaskPassDrawer::createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) {
  buildPipeline(vertexFunction, fragmentFunction, enableSourceOverBlending);
}

void MaskPassDrawer::addGridVariant(const std::string& vertexFunction, const std::string& fragmentFunction) {
  threshold_ = made(std::shared_ptr<MaskPassDrawer>(new MaskPassDrawer()), vertexFunction, "maskThreshold_fragment");
  onGrid_ = made(std::shared_ptr<MaskPassDrawer>(new MaskPassDrawer()), vertexFunction, fragmentFunction);
}

bool MaskPassDrawer::encodeMaskPass(const TexturePtr& input, const TexturePtr& output, int firstIndex,
                                    std::initializer_list<double> values,
                                    const std::shared_ptr<gpu::Buffer>& fragmentBuffer0) {
  const bool otherSize = input && output && (input->width() != output->width() || input->height() != output->height());
  if (otherSize && threshold_ && threshold_->pipelineState && onGrid_ && onGrid_->pipelineState) {
    // The threshold pass stores the strength in red (white at that alpha over a cleared target),
    // which is what the variant reads; without a grid texture the pass reads the mask itself.
    if (auto grid = metalSharedItem()->getTexture(
            core::Size{static_cast<double>(output->width()), static_cast<double>(output->height())})) {
      return threshold_->encodeOwnPass(input, grid, 0, {}, nullptr) &&
             onGrid_->encodeOwnPass(grid, output, firstIndex, values, fragmentBuffer0);
    }
  }
  return encodeOwnPass(input, output, firstIndex, values, fragmentBuffer0);
}

bool MaskPassDrawer::encodeOwnPass(const TexturePtr& input, const TexturePtr& output, int firstIndex,
                                   std::initializer_list<double> values,
                                   const std::shared_ptr<gpu::Buffer>& fragmentBuffer0) {
  if (!pipelineState || !metalSharedItem()->commandQueue || !input || !output) return false;
  std::vector<float> floats(values.begin(), values.end());
  encodePass({input}, output, nullptr, true, [&](gpu::RenderCommandEncoder& encoder) {
    if (fragmentBuffer0) encoder.setFragmentBuffer(fragmentBuffer0, 0, 0);
    for (size_t i = 0; i < floats.size(); ++i) {
      encoder.setFragmentBytes(&floats[i], sizeof(float), firstIndex + static_cast<int>(i));
    }
  });
  return true;
}

}  // namespace reelforge

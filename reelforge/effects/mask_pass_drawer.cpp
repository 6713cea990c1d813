#include "reelforge/effects/mask_pass_drawer.h"

#include <vector>

namespace reelforge {

void MaskPassDrawer::createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) {
  buildPipeline(vertexFunction, fragmentFunction, enableSourceOverBlending);
}

bool MaskPassDrawer::encodeMaskPass(const TexturePtr& input, const TexturePtr& output, int firstIndex,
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

#pragma once

#include <cstdint>
#include <memory>

#include "reelforge/compositor/basic_drawer.h"
#include "reelforge/compositor/human_detector.h"

namespace reelforge {

// Paints the person detector's output into a texture, one strip per row of the array, in one
// render pass: grey = person probability, opaque ("MLArrayDraw_vertex" / "MLArrayDraw_fragment").
class MLArrayDraw : public BasicDrawer {
public:
  static std::shared_ptr<MLArrayDraw> create();
  ~MLArrayDraw() override;

  static constexpr int64_t kMaxColumns = 1024;  // what one strip's inline row can carry

  // False when nothing could be painted (no GPU objects, an array of the wrong shape or wider
  // than kMaxColumns); the target is then left as it was.
  bool draw(const MLMultiArray& with, const std::shared_ptr<gpu::Texture>& on);

protected:
  MLArrayDraw() = default;

private:
  void drawMLArrayLine(const float* mlDataPointer, int64_t mlCol, int64_t mlRow, int64_t rowIndex);

  std::shared_ptr<gpu::CommandBuffer> commandBuffer;
  std::shared_ptr<gpu::RenderCommandEncoder> renderEncoder;
};

}  // namespace reelforge

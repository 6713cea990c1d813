/*
 * Paints a probability array into a texture, one quad per array row, inside a single render pass.
 * draw checks the array and the GPU objects, opens the pass and keeps its encoder in a member,
 * which drawMLArrayLine uses for each strip. The encoder is therefore valid only between its
 * creation and endEncoding.
 */
#include "reelforge/compositor/ml_array_draw.h"

#include <cstdio>

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<MLArrayDraw> MLArrayDraw::create() {
  return made(std::shared_ptr<MLArrayDraw>(new MLArrayDraw()), "MLArrayDraw_vertex", "MLArrayDraw_fragment");
}

MLArrayDraw::~MLArrayDraw() { std::puts("Deinit =>> MLArrayDraw..."); }

bool MLArrayDraw::draw(const MLMultiArray& with, const std::shared_ptr<gpu::Texture>& on) {
  if (with.shape.size() < 4 || !with.dataPointer || !on) return false;
  const int64_t rows = with.shape[2];
  const int64_t cols = with.shape[3];
  // Each row travels as inline bytes, and 1024 floats make 4096 bytes, the 4 KB that Metal allows
  // for such data.
  if (rows <= 0 || cols <= 0 || cols > kMaxColumns) {
    core::log("MLArrayDraw: cannot paint a mask of {} x {}", rows, cols);
    return false;
  }
  const auto& queue = metalSharedItem()->commandQueue;
  // Everything that can be refused is checked before the pass begins, because its load action
  // clears the target.
  if (!queue || !pipelineState) return false;

  commandBuffer = queue->makeCommandBuffer();
  gpu::RenderPassDescriptor renderPassDescriptor;
  renderPassDescriptor.colorAttachments[0].texture = on;
  renderPassDescriptor.colorAttachments[0].loadAction = gpu::LoadAction::Clear;
  renderPassDescriptor.colorAttachments[0].clearColor = {0, 0, 0, 0};
  renderEncoder = commandBuffer->makeRenderCommandEncoder(renderPassDescriptor);
  if (!renderEncoder) return false;
  renderEncoder->setViewport({0, 0, static_cast<double>(on->width()), static_cast<double>(on->height()), -1.0, 1.0});
  renderEncoder->setRenderPipelineState(pipelineState);
  for (int64_t i = 0; i < rows; ++i) {
    // Strips take the rows in reverse, and rows are read as tightly packed floats. With 4 rows of
    // 3 columns, strip 0 starts at float 9 (row 3) and strip 3 at float 0.
    drawMLArrayLine(with.dataPointer + (rows - 1 - i) * cols, cols, rows, i);
  }
  renderEncoder->endEncoding();
  commandBuffer->commit();
  return true;
}

void MLArrayDraw::drawMLArrayLine(const float* mlDataPointer, int64_t mlCol, int64_t mlRow, int64_t rowIndex) {
  const float span = 2.0f;
  renderEncoder->setVertexBuffer(vertexBuffer, 0, 0);
  renderEncoder->setVertexBuffer(textureBuffer, 0, 1);
  renderEncoder->setVertexBytes(&rowIndex, sizeof(rowIndex), 2);
  renderEncoder->setVertexBytes(&mlRow, sizeof(mlRow), 3);
  renderEncoder->setVertexBytes(&span, sizeof(span), 4);
  renderEncoder->setFragmentBytes(&mlCol, sizeof(mlCol), 0);
  renderEncoder->setFragmentBytes(mlDataPointer, static_cast<size_t>(mlCol) * 4, 1);
  renderEncoder->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
}

}  // namespace reelforge

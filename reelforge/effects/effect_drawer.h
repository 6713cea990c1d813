#pragma once

#include <memory>
#include <vector>

#include "platform/gpu/gpu.h"
#include "reelforge/compositor/basic_drawer.h"

namespace reelforge {

using TexturePtr = std::shared_ptr<gpu::Texture>;

// Blending for passes drawn over what is beneath: add, with source alpha and one minus source
// alpha for colour and alpha alike. Over a cleared target one draw stores rgb * a and a * a.
void enableSourceOverBlending(gpu::RenderPipelineDescriptor& descriptor);

// A new intermediate at the draw size (360 x 360); none when the GPU cannot make one.
TexturePtr makeDrawSizeTexture();

// The common part of the AI-effect drawers: the effect image's aspect-fill coordinates in vertex
// buffer 2 and the final pass into the destination.
//
// Every drawing operation answers whether it drew: false when a pipeline, a texture or the GPU
// is missing, in which case the destination may hold only what earlier passes left in it and the
// caller must put the frame there itself.
class EffectDrawer : public BasicDrawer {
public:
  // Texture coordinates of the effect image at the quad's corners; recomputed for every pass.
  std::vector<float> effectTextureData{0, 0, 1, 0, 0, 1, 1, 1};
  std::shared_ptr<gpu::Buffer> effecTextureBuffer;

protected:
  EffectDrawer() = default;
  // Aspect-fill coordinates of an image of that size on the current render canvas, into
  // effectTextureData and a new effecTextureBuffer.
  void prepareEffectCoordinates(const gpu::Texture& effectImage);
  // The final pass: fragment texture i is textures[i]; vertex buffers 0, 1 and 2. Loads the
  // destination instead of clearing it when clear is false.
  bool encodeEffectPass(const std::vector<TexturePtr>& textures, const TexturePtr& destination, bool clear = true);
  // Every texture present, a pipeline and a queue.
  bool canDraw(const std::vector<TexturePtr>& textures, const TexturePtr& destination) const;
};

}  // namespace reelforge

#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/image.h"
#include "platform/gpu/texture_cache.h"

namespace media {
class PixelBuffer;
}

namespace reelforge {

// The process's one holder of the GPU device, its command queue and a texture cache, with the
// conversions the renderer needs between images, pixel buffers and GPU resources.
class MetalSharedItem {
public:
  static std::shared_ptr<MetalSharedItem> shared();
  virtual ~MetalSharedItem() = default;

  // Empty only when the process has no GPU; that is logged when the item is made.
  std::shared_ptr<gpu::Device> device;
  std::shared_ptr<gpu::CommandQueue> commandQueue;
  std::shared_ptr<gpu::TextureCache> metalTextureCacheRef;

  virtual void initialize();
  // A texture holding the image drawn at its size in points (truncated); none for no image.
  virtual std::shared_ptr<gpu::Texture> getTexture(const std::optional<gpu::Image>& from);
  // A new render-target texture of that size (truncated); none, logged, for a zero size.
  virtual std::shared_ptr<gpu::Texture> getTexture(core::Size of);
  // A texture standing for the pixel buffer, made through the given cache; none, with
  // "MTLTexture creation failed" logged, when the cache cannot map the buffer.
  std::shared_ptr<gpu::Texture> getTextureFrom(const std::shared_ptr<media::PixelBuffer>& imageBuffer,
                                               const std::shared_ptr<gpu::TextureCache>& videoTextureCache);
  // Waits for the queue, then copies the texture into a new opaque image.
  std::optional<gpu::Image> image(const std::shared_ptr<gpu::Texture>& from);
  // Returns when everything committed to the queue before the call has finished.
  void flushCommandQueue();

  template <class T>
  requires std::is_trivially_copyable_v<T> std::shared_ptr<gpu::Buffer> getBuffer(const T& of) {
    return device ? device->makeBuffer(&of, sizeof(T)) : nullptr;
  }
  template <class T>
  requires std::is_trivially_copyable_v<T> std::shared_ptr<gpu::Buffer> getBuffer(const std::vector<T>& of) {
    return device && !of.empty() ? device->makeBuffer(of.data(), of.size() * sizeof(T)) : nullptr;
  }
  std::shared_ptr<gpu::Buffer> getBuffer(const gpu::Matrix4f& of) {
    return device ? device->makeBuffer(of.m.data(), sizeof(float) * 16) : nullptr;
  }

protected:
  MetalSharedItem() = default;
};

}  // namespace reelforge

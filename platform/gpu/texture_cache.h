#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/error.h"
#include "platform/gpu/gpu.h"

namespace media {
class PixelBuffer;
}

namespace gpu {

// Textures that stand for media pixel buffers (BGRA32). GL cannot share the buffer's memory, so
// a texture takes the buffer's pixels when a pass first samples it (or first draws into it
// without clearing), and what passes drew goes back into the buffer when flush() runs or the
// texture is released. A frame is therefore finished, in its pixel buffer, once flush() returns.
class TextureCache {
public:
  static std::shared_ptr<TextureCache> create(const std::shared_ptr<Device>& device);

  // Null with an error for a missing or non-BGRA buffer, a zero size, a plane other than 0, or
  // a size that differs from the buffer's.
  std::shared_ptr<Texture> createTexture(const std::shared_ptr<media::PixelBuffer>& buffer, PixelFormat format,
                                         int width, int height, int plane = 0, core::Error* error = nullptr);
  // Copies what passes drew into the textures made since the last flush back into their pixel
  // buffers, after every command buffer committed before the call, and forgets those textures.
  // Blocks until the pixels are in memory.
  void flush();

private:
  explicit TextureCache(std::shared_ptr<Device> device) : device_(std::move(device)) {}
  std::shared_ptr<Device> device_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Texture>> made_;
};

}  // namespace gpu

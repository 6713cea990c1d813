/*
 * Wraps BGRA pixel buffers in GPU textures and copies drawn pixels back on request. Creation
 * validates the request and records the texture weakly; a flush collects those still alive,
 * empties the record and writes them back on the device's thread of work. The mutex guards only
 * the record, not the GL work.
 */
#include "platform/gpu/texture_cache.h"

#include <algorithm>

#include "platform/gpu/gl_context.h"
#include "platform/media/pixel_buffer.h"

namespace gpu {

std::shared_ptr<TextureCache> TextureCache::create(const std::shared_ptr<Device>& device) {
  if (!device) return nullptr;
  return std::shared_ptr<TextureCache>(new TextureCache(device));
}

std::shared_ptr<Texture> TextureCache::createTexture(const std::shared_ptr<media::PixelBuffer>& buffer,
                                                     PixelFormat format, int width, int height, int plane,
                                                     core::Error* error) {
  auto fail = [&](std::string message) -> std::shared_ptr<Texture> {
    if (error) *error = core::Error{"gpu", 10, std::move(message)};
    return nullptr;
  };
  if (!buffer) return fail("No pixel buffer");
  if (buffer->format() != media::PixelFormat::BGRA32 || format != PixelFormat::BGRA8Unorm) {
    return fail("Pixel buffer is not BGRA");
  }
  if (plane != 0) return fail("Pixel buffer has only plane 0");
  if (width <= 0 || height <= 0 || width != buffer->width() || height != buffer->height()) {
    return fail("Texture size differs from the pixel buffer's");
  }
  if (width > device_->maxTextureSize() || height > device_->maxTextureSize()) {
    return fail("Pixel buffer is larger than the GPU's largest texture");
  }
  // The buffer goes in as the texture's backing, which flush() later hands to writeBack().
  auto texture = std::shared_ptr<Texture>(
      new Texture(device_, width, height, format, TextureUsage::ShaderRead | TextureUsage::RenderTarget, buffer));
  std::lock_guard lock(mutex_);
  // Dropping dead entries on each creation keeps the list from growing when flush() is rarely
  // called.
  std::erase_if(made_, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
  made_.push_back(texture);
  return texture;
}

void TextureCache::flush() {
  // Strong references keep these textures alive until the write-back below has run.
  std::vector<std::shared_ptr<Texture>> live;
  {
    std::lock_guard lock(mutex_);
    for (auto& w : made_) {
      if (auto t = w.lock()) live.push_back(std::move(t));
    }
    made_.clear();
  }
  // Released textures wrote themselves back when they went; this runs after those writes.
  device_->runSync([&] {
    // A texture whose gl_ is null has no GL side to copy from and is skipped.
    for (auto& t : live) {
      if (t->gl_) device_->context_->writeBack(*t->gl_, t->backing_);
    }
  });
}

}  // namespace gpu

/*
 * Sets up the shared GPU objects and converts between images, pixel buffers and textures. shared()
 * builds the item once and runs initialize, which leaves the queue and the cache empty when there
 * is no device; the conversions check for what they need and return nothing instead. An image
 * becomes a texture by being drawn into a new pixel buffer that the cache maps, and a texture
 * becomes an image by a read after the queue has drained.
 */
#include "reelforge/compositor/metal_shared_item.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/core/log.h"
#include "platform/media/pixel_buffer.h"

namespace reelforge {

namespace {

// Draws src into dst, scaled with bilinear filtering (texel centres aligned).
void drawScaled(const media::PixelBuffer& src, media::PixelBuffer& dst) {
  // Equal sizes need no filtering. The copy goes row by row because the two buffers may have
  // different row strides, and it takes only the 4 bytes per pixel that hold picture data.
  if (src.width() == dst.width() && src.height() == dst.height()) {
    for (int y = 0; y < dst.height(); ++y) {
      std::memcpy(dst.baseAddress() + dst.bytesPerRow() * y, src.pixelAt(0, y), 4 * static_cast<size_t>(dst.width()));
    }
    return;
  }
  double sx = static_cast<double>(src.width()) / dst.width();
  double sy = static_cast<double>(src.height()) / dst.height();
  for (int y = 0; y < dst.height(); ++y) {
    // The half-pixel shift lines up texel centres. Scaling 2 rows to 4 gives row 1 the position
    // 1.5 * 0.5 - 0.5 = 0.25, so it takes three quarters of row 0 and one quarter of row 1. The
    // clamp keeps the outer rows inside the source.
    double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, src.height() - 1.0);
    int y0 = static_cast<int>(fy);
    // On the last source row both indices are the same, so nothing is read past the end.
    int y1 = std::min(y0 + 1, src.height() - 1);
    double wy = fy - y0;
    uint8_t* out = dst.baseAddress() + dst.bytesPerRow() * y;
    for (int x = 0; x < dst.width(); ++x) {
      double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, src.width() - 1.0);
      int x0 = static_cast<int>(fx);
      int x1 = std::min(x0 + 1, src.width() - 1);
      double wx = fx - x0;
      for (int c = 0; c < 4; ++c) {
        double top = src.pixelAt(x0, y0)[c] * (1 - wx) + src.pixelAt(x1, y0)[c] * wx;
        double bottom = src.pixelAt(x0, y1)[c] * (1 - wx) + src.pixelAt(x1, y1)[c] * wx;
        out[4 * x + c] = static_cast<uint8_t>(std::lround(top * (1 - wy) + bottom * wy));
      }
    }
  }
}

}  // namespace

std::shared_ptr<MetalSharedItem> MetalSharedItem::shared() {
  // A function-local static is initialised once even when several threads arrive together, so no
  // caller sees an item before initialize has run.
  static std::shared_ptr<MetalSharedItem> item = [] {
    auto made = std::shared_ptr<MetalSharedItem>(new MetalSharedItem());
    made->initialize();
    return made;
  }();
  return item;
}

void MetalSharedItem::initialize() {
  device = gpu::Device::systemDefault();
  if (!device) {
    // The device has logged why; nothing can be drawn in this process.
    core::log("MetalSharedItem: no GPU device, nothing will be drawn");
    return;
  }
  commandQueue = device->makeCommandQueue();
  metalTextureCacheRef = gpu::TextureCache::create(device);
  if (!metalTextureCacheRef) core::log("Texture cache creation failed {}", -1);
}

std::shared_ptr<gpu::Texture> MetalSharedItem::getTexture(const std::optional<gpu::Image>& from) {
  if (!from || from->isEmpty() || !metalTextureCacheRef) return nullptr;
  core::Size points = from->size();
  // Tested before the casts, since converting a double that does not fit into an int is undefined.
  // The negated form also rejects NaN, which fails both comparisons.
  if (!(points.width < 1e6 && points.height < 1e6)) return nullptr;  // also NaN
  int width = static_cast<int>(points.width);
  int height = static_cast<int>(points.height);
  // Truncation can leave nothing: a width of 0.7 becomes 0.
  if (width <= 0 || height <= 0) return nullptr;
  auto pixels = media::PixelBuffer::create(width, height);
  if (!pixels) return nullptr;
  drawScaled(*from->pixels, *pixels);
  return metalTextureCacheRef->createTexture(pixels, gpu::PixelFormat::BGRA8Unorm, width, height, 0);
}

std::shared_ptr<gpu::Texture> MetalSharedItem::getTexture(core::Size of) {
  if (!device) return nullptr;
  double w = std::trunc(of.width), h = std::trunc(of.height);
  // Written as a negated range test so that NaN is refused along with sizes below 1 and above the
  // device limit. A width of 64.9 passes as 64.
  if (!(w >= 1 && h >= 1 && w <= device->maxTextureSize() && h <= device->maxTextureSize())) {
    core::log("Texture of size {}x{} cannot be made", of.width, of.height);
    return nullptr;
  }
  gpu::TextureDescriptor d =
      gpu::TextureDescriptor::texture2D(gpu::PixelFormat::BGRA8Unorm, static_cast<int>(w), static_cast<int>(h));
  // Both uses are needed because the renderer draws the colour pass into such a texture and an
  // effect then samples it.
  d.usage = gpu::TextureUsage::RenderTarget | gpu::TextureUsage::ShaderRead;
  return device->makeTexture(d);
}

std::shared_ptr<gpu::Texture> MetalSharedItem::getTextureFrom(
    const std::shared_ptr<media::PixelBuffer>& imageBuffer,
    const std::shared_ptr<gpu::TextureCache>& videoTextureCache) {
  std::shared_ptr<gpu::Texture> texture;
  if (imageBuffer && videoTextureCache) {
    texture = videoTextureCache->createTexture(imageBuffer, gpu::PixelFormat::BGRA8Unorm, imageBuffer->width(),
                                               imageBuffer->height(), 0);
  }
  if (!texture) core::log("MTLTexture creation failed");
  return texture;
}

void MetalSharedItem::flushCommandQueue() {
  if (!commandQueue) return;
  // An empty command buffer serves as a marker: it runs after the buffers committed earlier, so
  // its completion means they are done too.
  auto buffer = commandQueue->makeCommandBuffer();
  buffer->commit();
  buffer->waitUntilCompleted();
}

std::optional<gpu::Image> MetalSharedItem::image(const std::shared_ptr<gpu::Texture>& from) {
  if (!from) return std::nullopt;
  // Drawing is committed without waiting, so reading the texture before this could return pixels
  // from an unfinished pass.
  flushCommandQueue();
  auto pixels = media::PixelBuffer::create(from->width(), from->height());
  if (!pixels || !from->getBytes(pixels->baseAddress(), pixels->bytesPerRow(), {0, 0, from->width(), from->height()})) {
    return std::nullopt;
  }
  // The bitmap skips the alpha byte: the image is opaque.
  for (int y = 0; y < pixels->height(); ++y) {
    uint8_t* row = pixels->baseAddress() + pixels->bytesPerRow() * y;
    for (int x = 0; x < pixels->width(); ++x) row[4 * x + 3] = 255;
  }
  return gpu::Image{std::move(pixels), 1.0};
}

}  // namespace reelforge

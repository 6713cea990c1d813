#include "platform/media/pixel_image.h"

#include <cairo.h>

#include <cstring>

namespace media {

std::shared_ptr<ui::Image> imageFromPixelBuffer(const std::shared_ptr<const PixelBuffer>& buffer) {
  if (!buffer || buffer->format() != PixelFormat::BGRA32) return nullptr;
  // Cairo's ARGB32 is B, G, R, A in memory on little-endian machines: rows copy as they are.
  // Composed and camera frames are opaque, so premultiplying changes nothing.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, buffer->width(), buffer->height());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* target = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const size_t rowBytes = static_cast<size_t>(buffer->width()) * 4;
  for (int y = 0; y < buffer->height(); ++y)
    std::memcpy(target + static_cast<size_t>(stride) * y, buffer->baseAddress() + buffer->bytesPerRow() * y, rowBytes);
  cairo_surface_mark_dirty(surface);
  return ui::Image::fromSurface(surface);
}

}  // namespace media

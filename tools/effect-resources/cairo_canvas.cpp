/*
 * Wraps a Cairo surface for drawing, converts the finished picture to the project's pixel buffer,
 * and supplies repeatable pseudo-random values. Callers draw through cr() and then call pixels(),
 * which copies, so later drawing does not alter an earlier result.
 */
#include "tools/effect-resources/cairo_canvas.h"

#include <cstring>

namespace effectresources {

// cr_ is created from surface_, so surface_ must stay declared before it in the class.
CairoCanvas::CairoCanvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {}

CairoCanvas::~CairoCanvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

std::shared_ptr<media::PixelBuffer> CairoCanvas::pixels() const {
  cairo_surface_flush(surface_);
  auto out = media::PixelBuffer::create(width_, height_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(stride) * y);
    uint8_t* row = out->baseAddress() + out->bytesPerRow() * y;
    for (int x = 0; x < width_; ++x) {
      // ARGB32 pixels are native 32-bit words with alpha on top, so shifts work in either byte
      // order.
      const uint32_t p = in[x];
      const unsigned a = p >> 24;
      unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      // Divides alpha back out, rounding to nearest: a = 128, r = 64 gives (64 * 255 + 64) / 128 =
      // 128. Alpha 0 would divide by zero, and 255 needs no change.
      if (a > 0 && a < 255) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      row[4 * x + 0] = static_cast<uint8_t>(b > 255 ? 255 : b);
      row[4 * x + 1] = static_cast<uint8_t>(g > 255 ? 255 : g);
      row[4 * x + 2] = static_cast<uint8_t>(r > 255 ? 255 : r);
      row[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

double noise(unsigned a, unsigned b) {
  unsigned x = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca6bu;
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  // The top 24 bits over 2^24 give at most 16777215 / 16777216, so 1 is never reached.
  return (x >> 8) / 16777216.0;
}

}  // namespace effectresources

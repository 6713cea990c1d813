/*
 * Scales pictures, reorders their channels and moves them between pixel buffers and tightly packed
 * BGRA data. Reading and writing go through a table of channel offsets, so one loop serves both
 * byte orders. Buffer rows are addressed through bytesPerRow, which may exceed width * 4, while
 * packed data has no gaps; that is why copies run row by row.
 */
#include "reelforge/model/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace reelforge {

namespace {

// Byte offsets of B, G, R, A within a pixel of each format.
struct Layout {
  int b, g, r, a;
};
// Any format other than BGRA32 is read as A, R, G, B.
Layout layoutOf(media::PixelFormat f) {
  return f == media::PixelFormat::BGRA32 ? Layout{0, 1, 2, 3} : Layout{3, 2, 1, 0};
}

}  // namespace

Image scaleImage(const media::PixelBuffer& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.width() <= 0 || image.height() <= 0) return nullptr;
  auto out = media::PixelBuffer::create(width, height, media::PixelFormat::BGRA32);
  if (!out) return nullptr;
  Layout in = layoutOf(image.format());
  const double sx = double(image.width()) / width, sy = double(image.height()) / height;
  for (int y = 0; y < height; ++y) {
    // Maps the centre of an output pixel back into the source. Going from 4 rows to 2, sy is 2, so
    // row 0 lands on 0.5 and blends source rows 0 and 1 equally. Going from 2 to 4, row 0 gives
    // -0.25 and is clamped to 0.
    double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(image.height() - 1));
    // On the last source row y1 falls back to y0, which keeps the read inside the image.
    int y0 = int(fy), y1 = std::min(y0 + 1, image.height() - 1);
    double wy = fy - y0;
    uint8_t* row = out->baseAddress() + out->bytesPerRow() * y;
    for (int x = 0; x < width; ++x) {
      double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(image.width() - 1));
      int x0 = int(fx), x1 = std::min(x0 + 1, image.width() - 1);
      double wx = fx - x0;
      const uint8_t* p00 = image.pixelAt(x0, y0);
      const uint8_t* p10 = image.pixelAt(x1, y0);
      const uint8_t* p01 = image.pixelAt(x0, y1);
      const uint8_t* p11 = image.pixelAt(x1, y1);
      auto mix = [&](int c) {
        double top = p00[c] * (1 - wx) + p10[c] * wx;
        double bottom = p01[c] * (1 - wx) + p11[c] * wx;
        // The weights add up to 1, so the rounded result stays within 0...255 and the cast cannot
        // wrap.
        return uint8_t(std::lround(top * (1 - wy) + bottom * wy));
      };
      row[4 * x + 0] = mix(in.b);
      row[4 * x + 1] = mix(in.g);
      row[4 * x + 2] = mix(in.r);
      row[4 * x + 3] = mix(in.a);
    }
  }
  return out;
}

Image convertImage(const media::PixelBuffer& image, media::PixelFormat format) {
  auto out = media::PixelBuffer::create(image.width(), image.height(), format);
  if (!out) return nullptr;
  Layout in = layoutOf(image.format()), to = layoutOf(format);
  for (int y = 0; y < image.height(); ++y) {
    uint8_t* row = out->baseAddress() + out->bytesPerRow() * y;
    for (int x = 0; x < image.width(); ++x) {
      const uint8_t* p = image.pixelAt(x, y);
      row[4 * x + to.b] = p[in.b];
      row[4 * x + to.g] = p[in.g];
      row[4 * x + to.r] = p[in.r];
      row[4 * x + to.a] = p[in.a];
    }
  }
  return out;
}

wickbase::ImageData imageDataFromImage(const media::PixelBuffer& image) {
  wickbase::ImageData d;
  if (image.width() <= 0 || image.height() <= 0) return d;
  Image bgra;
  // Points at the caller's image or at the converted one, which bgra keeps alive until the copy is
  // done.
  const media::PixelBuffer* src = &image;
  if (image.format() != media::PixelFormat::BGRA32) {
    bgra = convertImage(image, media::PixelFormat::BGRA32);
    src = bgra.get();
  }
  d.width = src->width();
  d.height = src->height();
  // Widening to size_t first keeps the product out of int: 30000 x 30000 x 4 is 3.6 billion bytes.
  d.bgra.resize(size_t(d.width) * d.height * 4);
  for (int y = 0; y < d.height; ++y)
    std::memcpy(d.bgra.data() + size_t(y) * d.width * 4, src->baseAddress() + src->bytesPerRow() * y,
                size_t(d.width) * 4);
  return d;
}

Image imageFromImageData(const wickbase::ImageData& data) {
  // The byte count must match exactly, since the row copies below trust width and height.
  if (data.width <= 0 || data.height <= 0 || data.bgra.size() != size_t(data.width) * data.height * 4) return nullptr;
  auto out = media::PixelBuffer::create(data.width, data.height, media::PixelFormat::BGRA32);
  if (!out) return nullptr;
  for (int y = 0; y < data.height; ++y)
    std::memcpy(out->baseAddress() + out->bytesPerRow() * y, data.bgra.data() + size_t(y) * data.width * 4,
                size_t(data.width) * 4);
  return out;
}

}  // namespace reelforge

#pragma once

#include <cairo.h>

#include <memory>

#include "platform/media/pixel_buffer.h"

namespace effectresources {

// A Cairo image surface and its context, handed over as straight-alpha BGRA pixels at the end.
class CairoCanvas {
public:
  CairoCanvas(int width, int height);
  ~CairoCanvas();
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Cairo stores premultiplied alpha; the pixel buffer gets straight alpha.
  std::shared_ptr<media::PixelBuffer> pixels() const;

private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// A deterministic value in [0, 1) for a pair of integers.
double noise(unsigned a, unsigned b);

}  // namespace effectresources

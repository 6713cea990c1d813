/*
 * Encodes an image's pixels as a JPEG in memory. It flushes the cairo surface, then hands libjpeg
 * one scanline at a time through a single reused row buffer. Each row is flattened on the way,
 * because the RGB input has no place for alpha.
 */
#include "platform/ui/jpeg_representation.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "platform/ui/image.h"

namespace ui {

namespace {

// One row of premultiplied ARGB32 pixels as RGB over white.
void rowToRGB(const uint32_t* argb, int width, std::vector<uint8_t>& rgb) {
  for (int x = 0; x < width; ++x) {
    uint32_t p = argb[x];
    int alpha = int(p >> 24);
    int channels[3] = {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
    // The colour is already multiplied by alpha, so white adds just 255 - alpha: alpha 128 with
    // red 128 gives 255, 127, 127.
    for (int c = 0; c < 3; ++c) rgb[size_t(x) * 3 + c] = uint8_t(std::min(255, channels[c] + (255 - alpha)));
  }
}

}  // namespace

std::optional<std::string> imageJPEGRepresentation(const Image& image, double quality) {
  cairo_surface_t* surface = image.surface();
  if (!surface || image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return std::nullopt;
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data) return std::nullopt;

  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The library allocates and grows this buffer, but the caller must free it. Pointer and size are
  // final only after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Rounds to a whole percent and stays within 1 to 100: 0.5 gives 50, 0 gives 1.
  jpeg_set_quality(&info, std::clamp(int(quality * 100 + 0.5), 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(width) * 3);
  while (info.next_scanline < info.image_height) {
    rowToRGB(reinterpret_cast<const uint32_t*>(data + size_t(info.next_scanline) * size_t(stride)), width, row);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

}  // namespace ui

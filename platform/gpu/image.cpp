/*
 * Moves still images between PNG files and BGRA pixel buffers with libpng's simplified API, which
 * does the colour conversion. Reading takes the header first, checks the size, and only then
 * allocates the buffer and decodes straight into it; writing passes the buffer's memory to libpng.
 */
#include "platform/gpu/image.h"

#include <png.h>

#include <cstring>

#include "platform/media/pixel_buffer.h"

namespace gpu {

// A missing buffer or a scale of zero or less gives a default Size, which also avoids dividing by
// zero. 200 pixels at scale 2 are 100 points.
core::Size Image::size() const {
  if (!pixels || scale <= 0) return {};
  return {pixels->width() / scale, pixels->height() / scale};
}

bool Image::isEmpty() const { return !pixels || pixels->width() <= 0 || pixels->height() <= 0; }

std::optional<Image> Image::load(const std::string& path, core::Error* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // The reason arrives as a std::string, so image.message has been copied before libpng's state is
  // freed.
  auto fail = [&](const std::string& why) -> std::optional<Image> {
    png_image_free(&image);
    if (error) *error = core::Error{"gpu.image", 1, "Image " + path + " cannot be read: " + why};
    return std::nullopt;
  };
  if (!png_image_begin_read_from_file(&image, path.c_str())) return fail(image.message);
  // Must follow the header read, which sets the file's own format; overwriting it asks libpng to
  // convert.
  image.format = PNG_FORMAT_BGRA;
  // Checked before the casts to int and the allocation, so a huge header size is never acted on.
  if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768) {
    return fail("unsupported size");
  }
  auto pixels = media::PixelBuffer::create(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!pixels) return fail("out of memory");
  if (!png_image_finish_read(&image, nullptr, pixels->baseAddress(), static_cast<png_int_32>(pixels->bytesPerRow()),
                             nullptr)) {
    return fail(image.message);
  }
  return Image{std::move(pixels), 1.0};
}

bool Image::writePNG(const std::string& path, core::Error* error) const {
  if (isEmpty()) {
    if (error) *error = core::Error{"gpu.image", 2, "Empty image"};
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels->width());
  image.height = static_cast<png_uint_32>(pixels->height());
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels->baseAddress(),
                               static_cast<png_int_32>(pixels->bytesPerRow()), nullptr)) {
    if (error) *error = core::Error{"gpu.image", 3, "Image " + path + " cannot be written: " + image.message};
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace gpu

/*
 * Moves filter pictures between PNG files, downloaded RGBA bytes and the model's pixel buffers.
 * Downloads pass through pixelsFromRGBA, which checks the size before copying, while files are
 * decoded by gpu::Image. Failures come back as null or false, so callers must test the result.
 */
#include "app/clip-editor/filter_images.h"

#include <filesystem>

#include "platform/core/log.h"
#include "platform/gpu/image.h"
#include "platform/media/pixel_buffer.h"

namespace sonvelle {

reelforge::Image readFilterImageFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  auto image = gpu::Image::load(path);
  return image ? image->pixels : nullptr;
}

bool saveFilterImageFile(const reelforge::Image& image, const std::string& path) {
  std::error_code ec;
  // A file already there blocks the write even if it does not decode, so it has to be removed
  // before a new picture can take its name.
  if (!image || std::filesystem::exists(path, ec)) return false;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written beside the target and renamed, so a reader never sees half a file.
  std::string partial = path + ".part";
  core::Error error;
  if (!gpu::Image{image, 1.0}.writePNG(partial, &error)) {
    core::log("Filter image not saved: {}", error.message);
    std::filesystem::remove(partial, ec);
    return false;
  }
  std::filesystem::rename(partial, path, ec);
  return !ec;
}

reelforge::Image pixelsFromLoadedImage(const net::LoadedImage& image) {
  return pixelsFromRGBA(image.width, image.height, image.rgba);
}

reelforge::Image pixelsFromRGBA(int width, int height, const std::vector<uint8_t>& rgba) {
  // Starting the product with size_t(4) keeps it out of int arithmetic; a 2 by 3 picture needs at
  // least 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() < size_t(4) * width * height) return nullptr;
  auto pixels = media::PixelBuffer::create(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels->baseAddress() + pixels->bytesPerRow() * y;
    const uint8_t* from = rgba.data() + size_t(4) * width * y;
    for (int x = 0; x < width; ++x) {
      // Red and blue change places here: RGBA 10, 20, 30, 255 is stored as 30, 20, 10, 255.
      row[4 * x + 0] = from[4 * x + 2];
      row[4 * x + 1] = from[4 * x + 1];
      row[4 * x + 2] = from[4 * x + 0];
      row[4 * x + 3] = from[4 * x + 3];
    }
  }
  return pixels;
}

}  // namespace sonvelle

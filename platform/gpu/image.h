#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.h"
#include "platform/core/geometry.h"

namespace media {
class PixelBuffer;
}

namespace gpu {

// A still image: BGRA pixels (straight alpha, row 0 at the top) and the scale of its points.
struct Image {
  std::shared_ptr<media::PixelBuffer> pixels;
  double scale = 1.0;

  // Size in points: pixels divided by the scale.
  core::Size size() const;
  bool isEmpty() const;

  // Reads a PNG file (any PNG colour type). Nullopt with an error for a missing or undecodable
  // file.
  static std::optional<Image> load(const std::string& path, core::Error* error = nullptr);
  // Writes a PNG file with alpha.
  bool writePNG(const std::string& path, core::Error* error = nullptr) const;
};

}  // namespace gpu

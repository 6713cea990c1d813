#pragma once

#include <memory>

#include "platform/media/pixel_buffer.h"
#include "wickbase/mr_object.h"

namespace reelforge {

// Pictures of the editing model are BGRA pixel buffers (row 0 at the top), as the image
// generator makes them.
using Image = std::shared_ptr<media::PixelBuffer>;

// A copy of `image` scaled to width x height (bilinear), in BGRA; null for an empty image or size.
Image scaleImage(const media::PixelBuffer& image, int width, int height);
// The same picture in the other channel order.
Image convertImage(const media::PixelBuffer& image, media::PixelFormat format);

wickbase::ImageData imageDataFromImage(const media::PixelBuffer& image);
Image imageFromImageData(const wickbase::ImageData& data);

}  // namespace reelforge

namespace wickbase {

// Pictures are saved through the framework's own conversion of plain pixels.
template <>
struct PropertyTraits<reelforge::Image> {
  static constexpr PropertyKind kind = PropertyKind::Image;
  static PropertyValue get(const reelforge::Image& v) {
    if (!v) return std::monostate{};
    return reelforge::imageDataFromImage(*v);
  }
  static void set(reelforge::Image& m, const PropertyValue& v) {
    auto data = std::get_if<ImageData>(&v);
    m = data ? reelforge::imageFromImageData(*data) : nullptr;
  }
};

}  // namespace wickbase

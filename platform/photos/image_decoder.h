#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "platform/core/error.h"
#include "platform/core/geometry.h"
#include "platform/ui/image.h"

struct AVFrame;

namespace photos {

// A still decoded with FFmpeg. The pixels are as stored; the EXIF orientation becomes the
// image's orientation. Large JPEGs are decoded at a reduced size (1/2, 1/4 or 1/8) when the
// displayed size `atLeast` still fits in it; a zero size decodes in full.
std::expected<std::shared_ptr<ui::Image>, core::Error> decodePhoto(const std::string& path, core::Size atLeast = {});

// The first frame of a movie, upright, fitted within maximumSize (zero: full size).
std::expected<std::shared_ptr<ui::Image>, core::Error> decodeVideoFrame(const std::string& path,
                                                                        core::Size maximumSize = {});

// Displayed size of an image (stored size, turned by its orientation).
core::Size displayedPixelSize(const ui::Image& image);

// The image scaled so that its displayed size fits in (aspectFill false) or covers (true) the
// target; exact crops a covering image to the target. The orientation is kept.
std::shared_ptr<ui::Image> scaledImage(const std::shared_ptr<ui::Image>& image, core::Size target, bool aspectFill,
                                       bool exact);

// The image scaled so that its shorter displayed side is `shortSide` pixels.
std::shared_ptr<ui::Image> imageWithShortSide(const std::shared_ptr<ui::Image>& image, int shortSide);

// A decoded frame as BGRA rows of `stride` bytes at `destination`, which need hold only the
// frame's rows: nothing is written past the last one.
bool frameToBGRA(const AVFrame& frame, uint8_t* destination, int stride);

// EXIF orientation tag (1..8) to the image orientation.
ui::ImageOrientation orientationFromExif(int exif);
int exifFromOrientation(ui::ImageOrientation orientation);

}  // namespace photos

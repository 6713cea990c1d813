#pragma once

#include <optional>
#include <string>

namespace ui {

class Image;

// The image's stored pixels as a baseline JPEG (quality 0 to 1; 1 is the finest), composited
// over white where transparent; nullopt for an empty image.
std::optional<std::string> imageJPEGRepresentation(const Image& image, double quality);

}  // namespace ui

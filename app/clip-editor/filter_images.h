#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/image_decoder.h"
#include "reelforge/model/image.h"

namespace sonvelle {

// Filter images kept in Documents/Filters: read back, stored once, and turned into the model's
// pixel buffers.

// The decoded file; null when it is missing or does not decode.
reelforge::Image readFilterImageFile(const std::string& path);
// Writes the picture as PNG unless a file of that name exists; false when nothing was written.
bool saveFilterImageFile(const reelforge::Image& image, const std::string& path);
// Straight RGBA rows without gaps as a BGRA buffer; null for an empty or short picture.
reelforge::Image pixelsFromRGBA(int width, int height, const std::vector<uint8_t>& rgba);
// A downloaded picture as a BGRA buffer.
reelforge::Image pixelsFromLoadedImage(const net::LoadedImage& image);

}  // namespace sonvelle

#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/value.h"

namespace net {

// A downloaded picture: straight RGBA rows without gaps, and the bytes as they came (a lookup
// image is used exactly as the server sent it).
struct LoadedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  core::Data original;
};

// PNG or JPEG, told apart by their signatures; anything else (an error page) is an error.
std::expected<std::shared_ptr<const LoadedImage>, core::Error> decodeImage(core::Data bytes);

}  // namespace net

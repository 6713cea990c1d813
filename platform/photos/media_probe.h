#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "platform/core/error.h"
#include "platform/photos/asset.h"

namespace photos {

// What the library learns from a file before adding it.
struct ProbedMedia {
  AssetMediaType mediaType = AssetMediaType::Unknown;
  uint32_t mediaSubtypes = 0;
  int pixelWidth = 0;  // as displayed
  int pixelHeight = 0;
  double duration = 0;
  std::string uniformTypeIdentifier;
  std::string fileExtension;  // for the library's own name of the original
  int exifOrientation = 1;    // photos: 1..8 (read when the thumbnail is decoded)
};

// Opens the file with FFmpeg: the type comes from the container (a 3GP brand gives
// "public.3gpp" whatever the file's extension), the size from the stream after its rotation.
std::expected<ProbedMedia, core::Error> probeMediaFile(const std::string& path);

}  // namespace photos

#pragma once
// Picked items for the tray's tests: a library asset record with no file behind it.

#include <memory>
#include <string>

#include "snapwell/media.h"

namespace snapwell::testing {

inline MediaPtr pickedMedia(const std::string& id, photos::AssetMediaType type = photos::AssetMediaType::Video,
                            double seconds = 65) {
  photos::Asset asset;
  asset.localIdentifier = id;
  asset.mediaType = type;
  asset.duration = seconds;
  return Media::initMediaWithPHAsset(std::make_shared<const photos::Asset>(std::move(asset)));
}

}  // namespace snapwell::testing

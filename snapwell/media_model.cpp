/*
 * Wraps a library asset in the grid's model and derives the video's duration text and the size
 * test from it.
 */
#include "snapwell/media_model.h"

#include <algorithm>

#include "platform/core/log.h"

namespace snapwell {

std::shared_ptr<MediaModel> MediaModel::initMediaModelWithPHAsset(photos::AssetPtr asset) {
  auto model = std::make_shared<MediaModel>();
  // A null asset leaves type 0 and an empty identifier, so the model has no duration text and is
  // not 4k.
  if (asset) {
    model->mediaType = static_cast<long>(asset->mediaType);
    model->mediaIdentifier = asset->localIdentifier;
  }
  model->mediaAsset = std::move(asset);
  return model;
}

std::optional<std::string> MediaModel::getVedioDurationString() const {
  if (mediaType != 2 || !mediaAsset) return std::nullopt;
  // For 3725.9 seconds the text is "62:05".
  long seconds = static_cast<long>(mediaAsset->duration);
  return fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60);
}

bool isAsset4k(const photos::Asset& asset) {
  long width = asset.pixelWidth, height = asset.pixelHeight;
  if (std::max(width, height) <= 1920) return false;
  core::log("Media Pixel 4k ({} x {})", width, height);
  return true;
}

// The media type is not checked, so a 4000 x 3000 photo answers true as well.
bool MediaModel::isVideo4k() const { return mediaAsset && isAsset4k(*mediaAsset); }

}  // namespace snapwell

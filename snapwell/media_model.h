#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/photos/asset.h"

namespace snapwell {

// The larger pixel side exceeds 1920; logs the size when it does.
bool isAsset4k(const photos::Asset& asset);

// One asset as the album grid knows it.
class MediaModel {
public:
  static std::shared_ptr<MediaModel> initMediaModelWithPHAsset(photos::AssetPtr asset);

  photos::AssetPtr getMediaAsset() const { return mediaAsset; }
  long getMediaType() const { return mediaType; }
  const std::string& getMediaIdentifier() const { return mediaIdentifier; }
  bool isModelSelected() const { return isSelected; }
  void setIsMediaSelected(bool selected) { isSelected = selected; }

  // "mm:ss" of the duration cut to whole seconds (minutes not limited); nil unless a video.
  std::optional<std::string> getVedioDurationString() const;
  // The larger pixel side exceeds 1920.
  bool isVideo4k() const;

  photos::AssetPtr mediaAsset;
  long mediaType = 0;  // 1 image, 2 video
  std::string mediaIdentifier;
  bool isSelected = false;
};

}  // namespace snapwell

#pragma once

#include <memory>
#include <string>

#include "platform/core/time.h"
#include "platform/photos/asset.h"
#include "platform/ui/image.h"

namespace media {
class Asset;
}

namespace snapwell {

// One picked item as handed to the client: the library asset and what the fetch brought back.
class Media {
public:
  static std::shared_ptr<Media> initMediaWithPHAsset(photos::AssetPtr asset);
  static std::shared_ptr<Media> initMediaWithPHAsset(photos::AssetPtr asset, std::shared_ptr<ui::Image> image);
  static std::shared_ptr<Media> initMediaWithPHAsset(photos::AssetPtr asset, std::shared_ptr<media::Asset> video);

  long getMediaType() const;  // 1 image, 2 video, 0 unknown, 3 audio
  std::string getMediaIdentifier() const;
  photos::AssetPtr getAsset() const { return mediaAsset; }

  // The photo, redrawn upright (once) when stored with another orientation.
  std::shared_ptr<ui::Image> getMediaImage();
  void setImage(std::shared_ptr<ui::Image> image);

  std::shared_ptr<media::Asset> getMediaVideoAsset() const { return avVideoAsset; }
  void setAvAsset(std::shared_ptr<media::Asset> asset) { avVideoAsset = std::move(asset); }
  std::shared_ptr<media::Asset> getMediaVideoAssetSlowMo() const { return avSlowMoAsset; }
  void setSlowMoAsset(std::shared_ptr<media::Asset> asset) { avSlowMoAsset = std::move(asset); }
  double getSlowMoScale() const { return flSlowMoScale; }
  void setSlowMoScale(double scale) { flSlowMoScale = scale; }
  core::TimeRange getSlowMoTimeRange() const { return timeSlowMoRange; }
  void setSlowMoTimeRange(core::TimeRange range) { timeSlowMoRange = range; }

  bool isVideoTypeSlowMo() const;  // a video with the high-frame-rate subtype bit
  bool isVideo4k() const;          // the larger pixel side exceeds 1920 (logged)

  long fetchCompletionStatus = 0;  // 0 fetched, 1 unsupported or not fetched, 2 network unreachable
  photos::AssetPtr mediaAsset;
  std::shared_ptr<ui::Image> imageMain;
  std::shared_ptr<media::Asset> avVideoAsset;
  std::shared_ptr<media::Asset> avSlowMoAsset;
  double flSlowMoScale = 0;
  core::TimeRange timeSlowMoRange = core::TimeRange::zero();
};

using MediaPtr = std::shared_ptr<Media>;

}  // namespace snapwell

// Render size, thumbnails and the placement helpers of the facade.
#include <cmath>

#include "platform/media/asset.h"
#include "platform/core/log.h"
#include "reelforge/model/core_data.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/rf_utils.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"

namespace reelforge {

namespace {

// Gives null both for a missing asset and for one without video, so callers need a single null
// check. Where an asset has several video tracks, only the first in the list is considered.
std::shared_ptr<media::AssetTrack> firstVideoTrack(const std::shared_ptr<media::Asset>& asset) {
  if (!asset) return nullptr;
  auto tracks = asset->tracksWithMediaType(media::MediaType::Video);
  return tracks.empty() ? nullptr : tracks.front();
}

// A size that passes can be used as a divisor: NaN, infinity, zero and negative sides are all
// turned away.
bool isUsable(core::Size size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Render size

void DataController::setRenderSizeWithOrientation(int32_t orientation, int32_t resolution) {
  data->setRenderSizeWithOrientation(orientation, resolution);
  // The size is read back from the store because it is worked out there from the two codes, so the
  // store must be updated first. The renderer may be absent, and then only the store changes.
  if (auto renderer = sharedRenderer()) renderer->setCompositionRenderSize(data->getRenderSize());
}

void DataController::setDynamicRenderSize(core::Size size) {
  data->setDynamicRenderSize(size);
  if (auto renderer = sharedRenderer()) renderer->setCompositionRenderSize(size);
}

core::Size DataController::getRenderSize() const { return data->getRenderSize(); }

// ---------------------------------------------------------------------------------------------
// Pictures

std::shared_ptr<media::AssetImageGenerator> DataController::getAssetImageGeneratorByAsset(
    const std::shared_ptr<media::Asset>& asset) const {
  if (!asset) return nullptr;
  auto generator = media::AssetImageGenerator::assetImageGeneratorWithAsset(asset);
  // Makes the generator turn each picture by the track's own rotation; without it a clip recorded
  // sideways would give a sideways thumbnail.
  if (generator) generator->appliesPreferredTrackTransform = true;
  return generator;
}

Image DataController::generateSecondThumbImageOfVideoProperty(const VideoPropertyPtr& clip, core::Size size) {
  if (!clip) return nullptr;
  return data->generateSecondThumbImageOfVideoProperty(clip, size);
}

void DataController::updateColViewVideoCellImage(const VideoPropertyPtr& clip) {
  if (!clip) return;
  // The clip lets go of its old picture before the next is made, so it does not hold both at once.
  // If no picture can be made, the thumbnail stays null.
  clip->imgThumbnail.reset();
  clip->imgThumbnail = generateSecondThumbImageOfVideoProperty(clip, core::Size{400, 400});
}

Image DataController::generateThumbImageOfVideoProperty(const VideoPropertyPtr& clip, core::Size size) {
  if (!clip) return nullptr;
  // The asset is opened on first need and kept on the clip, so later calls reuse it. With neither
  // an asset nor a url the generator below is null and so is the result.
  if (!clip->avVideoAsset && clip->url) clip->avVideoAsset = media::Asset::assetWithPath(clip->url->path());
  auto generator = getAssetImageGeneratorByAsset(clip->avVideoAsset);
  if (!generator) return nullptr;
  // This is an upper bound at twice the requested size: a request for 100 by 50 allows up to 200
  // by 100.
  generator->maximumSize = core::Size{size.width * 2, size.height * 2};
  return generator->copyCGImageAtTime(clip->timeStart);
}

// A non-zero request skips the calculation, though a negative one still ends as 1. With 0 the
// count follows the length, and a duration that is not numeric counts as zero seconds.
int64_t DataController::filmstripImageCount(core::Time duration, bool portrait, int64_t requested) {
  int64_t n = requested;
  if (n == 0) {
    const double k = portrait ? 1.75 : 2.75;  // seconds of video per picture
    const double seconds = duration.isNumeric() ? duration.seconds() : 0.0;
    n = seconds > 0 ? static_cast<int64_t>(seconds / k) : 0;
    // Rounds to the nearest count. At 2.75 seconds per picture, 12 seconds gives 4 with 1 left
    // over, below 1.375, so it stays 4; 12.5 leaves 1.5 and becomes 5.
    if (seconds - static_cast<double>(n) * k >= k / 2) n += 1;
  }
  return n <= 0 ? 1 : n;
}

core::Size DataController::filmstripMaximumSize(core::Size viewSize, int64_t count, double screenScale) {
  const int64_t n = count <= 0 ? 1 : count;
  const double w = viewSize.width / static_cast<double>(n);
  core::Size size{w * screenScale, viewSize.height * screenScale};
  if (n > 1) size = core::Size{size.width * 3, size.height * 3};
  return size;
}

// Each time is the start of an equal slice, so the first is `start` and the end of a non-empty
// range is not asked for. Start 1, duration 9 and count 3 give 1, 4 and 7 seconds.
std::vector<core::Time> DataController::filmstripImageTimes(core::Time start, core::Time duration, int64_t count) {
  std::vector<core::Time> times;
  const int64_t n = count <= 0 ? 1 : count;
  const double seconds = duration.isNumeric() ? duration.seconds() : 0.0;
  for (int64_t i = 0; i < n; ++i) {
    times.push_back(start +
                    core::Time::makeWithSeconds(seconds * static_cast<double>(i) / static_cast<double>(n), 1000));
  }
  return times;
}

bool DataController::isVideoTrackIsPortrait(const std::shared_ptr<media::AssetTrack>& track) {
  return RFUtils::isAssetVideoTrackPortrait(track);
}

// Compares the stored size without applying the track's transform, so a quarter-turned track is
// judged by its unturned sides. A square track answers false.
bool DataController::isVideoTrackPortraitBySize(const std::shared_ptr<media::AssetTrack>& track) {
  if (!track) return false;
  core::Size size = track->naturalSize();
  return size.width < size.height;
}

// Besides returning the transform, this records the orientation on the clip. The early returns
// leave that field as it was.
core::AffineTransform DataController::getTransformForVideoProperty(
    const VideoPropertyPtr& clip, const std::shared_ptr<VideoCompositionProperty>& rec) const {
  if (!clip) return core::AffineTransform::identity();
  auto track = firstVideoTrack(clip->avVideoAsset);
  const core::AffineTransform preferred = track ? track->preferredTransform() : core::AffineTransform::identity();
  const bool quarterTurn = RFUtils::isTransformationPortrait(preferred);
  core::Size upright = track ? track->naturalSize() : core::Size{};
  // The natural size is measured before rotation, so a quarter turn swaps the sides: 1920 by 1080
  // becomes 1080 by 1920.
  if (quarterTurn) upright = core::Size{upright.height, upright.width};
  const core::Size render = rec ? rec->szRender() : getRenderSize();
  // Without a picture or a render size there is nothing to fit into, and no ratio to take.
  if (!isUsable(upright) || !isUsable(render)) return preferred;

  double scale = 0, tx = 0, ty = 0;
  // An upright picture fills the render height and is centred sideways. For 1080 by 1920 in 1280
  // by 720, the scale is 0.375, the width 405 and tx 437.5.
  if (quarterTurn || upright.width < upright.height) {
    scale = render.height / upright.height;
    tx = (render.width - upright.width * scale) / 2;
    clip->intVideoOrentation = 2;
  } else if (upright.width > upright.height) {
    scale = render.width / upright.width;
    ty = (render.height - upright.height * scale) / 2;
    clip->intVideoOrentation = 1;
  } else {
    scale = render.width / upright.width;
    clip->intVideoOrentation = 0;
  }
  // The order matters: the scale was computed for the already turned picture, and the offsets are
  // in render units, so they must not be scaled themselves.
  return preferred.concat(core::AffineTransform::makeScale(scale, scale))
      .concat(core::AffineTransform::makeTranslation(tx, ty));
}

}  // namespace reelforge

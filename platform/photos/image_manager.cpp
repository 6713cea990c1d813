/*
 * Turns a library asset and a target size into an image, or a video asset into something playable,
 * and answers through a callback. Each request has a shared record with an id and two atomic
 * flags, and a map guarded by a mutex keeps it reachable for cancelling until its final result
 * goes out. Work that needs the original fetches it from the cloud if necessary, decodes or
 * composes it, then delivers. Cancelling only sets a flag, which is looked at before the work and
 * again at delivery, so a cancelled request still answers, with a null result.
 */
#include "platform/photos/image_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/queue.h"
#include "platform/media/composition.h"
#include "platform/photos/image_decoder.h"

namespace photos {

namespace {

// Any side that is zero or negative counts, not just the {-1, -1} constant, so a size that passes
// this test can be used in scaleToTarget.
bool isMaximumSize(core::Size size) { return size.width <= 0 || size.height <= 0; }

// The scale from an image of displayed size `shown` to the target (fit or fill).
double scaleToTarget(core::Size shown, core::Size target, ImageContentMode mode) {
  // A shown size of 1600x1200 and a target of 400x400 give 0.25 and 0.333: fit takes 0.25 so that
  // both sides stay inside, fill takes 0.333 so that both sides cover the target.
  double sx = target.width / shown.width, sy = target.height / shown.height;
  return mode == ImageContentMode::AspectFill ? std::max(sx, sy) : std::min(sx, sy);
}

core::Error photosError(int code, std::string message) {
  return core::Error{kPhotosErrorDomain, code, std::move(message)};
}

}  // namespace

struct ImageManager::Request {
  ImageRequestID id = kInvalidImageRequestID;
  // Set by cancelImageRequest or by a progress handler that asks to stop; nothing sets it back to
  // false.
  std::atomic<bool> cancelled{false};
  // Claimed with exchange(true) by whoever delivers the final result, so a second final delivery
  // returns without calling the handler.
  std::atomic<bool> finished{false};
};

std::shared_ptr<ImageManager> ImageManager::defaultManager() {
  static std::mutex mutex;
  static std::shared_ptr<ImageManager> manager;
  std::lock_guard lock(mutex);
  auto library = PhotoLibrary::shared();
  // A new shared library replaces the kept manager; callers that still hold the old one keep it
  // alive with its own library.
  if (!manager || manager->library_ != library) manager = create(library);
  return manager;
}

std::shared_ptr<ImageManager> ImageManager::create(std::shared_ptr<PhotoLibrary> library) {
  // The constructor is protected, so make_shared can't reach it. The shared_ptr is needed because
  // requests call shared_from_this.
  return std::shared_ptr<ImageManager>(new ImageManager(std::move(library)));
}

ImageManager::ImageManager(std::shared_ptr<PhotoLibrary> library) : library_(std::move(library)) {}
ImageManager::~ImageManager() = default;

std::shared_ptr<ImageManager::Request> ImageManager::startRequest() {
  auto request = std::make_shared<Request>();
  // Ids start at 1, which keeps 0 free for kInvalidImageRequestID.
  request->id = nextID_.fetch_add(1);
  std::lock_guard lock(requestsMutex_);
  requests_[request->id] = request;
  return request;
}

void ImageManager::finishRequest(ImageRequestID id) {
  std::lock_guard lock(requestsMutex_);
  requests_.erase(id);
}

void ImageManager::cancelImageRequest(ImageRequestID requestID) {
  std::lock_guard lock(requestsMutex_);
  // The record stays in the map: the request still runs to its delivery, which removes it and
  // reports the cancellation.
  if (auto it = requests_.find(requestID); it != requests_.end()) it->second->cancelled = true;
}

std::shared_ptr<ui::Image> ImageManager::thumbnail(const Asset& asset) {
  if (!library_ || asset.thumbnailFile.empty()) return nullptr;
  return ui::Image::fromFile(library_->pathForFile(asset.thumbnailFile), 1);
}

std::shared_ptr<media::Asset> ImageManager::playableAsset(const Asset& asset, bool currentVersion, core::Error* error) {
  std::string path = library_ ? library_->pathForFile(asset.originalFile) : std::string();
  std::error_code ec;
  // The error_code overload makes a failed file lookup count as a missing file instead of
  // throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = photosError(9, "the original of " + asset.localIdentifier + " is missing");
    return nullptr;
  }
  auto original = media::Asset::assetWithPath(path);
  if (!original->isReadable()) {
    if (error) *error = original->loadError().value_or(photosError(4, "the original does not open"));
    return nullptr;
  }
  if (!currentVersion || !asset.isEdited()) return original;
  auto composition = media::MutableComposition::composition();
  core::Time cursor = core::Time::zero();
  // Each segment is inserted at its source length, then that range is stretched or squeezed to its
  // target length. The cursor moves by the target length, because that is what the segment now
  // occupies. Two segments of 0.05 s, the second slowed to 0.2 s, start at 0 and 0.05, and the
  // whole ends at 0.25 s.
  for (const auto& segment : asset.edit) {
    if (!composition->insertTimeRange(segment.source, original, cursor, error)) return nullptr;
    composition->scaleTimeRange(core::TimeRange::make(cursor, segment.source.duration), segment.targetDuration);
    cursor = cursor + segment.targetDuration;
  }
  if (auto video = original->tracksWithMediaType(media::MediaType::Video); !video.empty())
    composition->setNaturalSize(video.front()->naturalSize());
  return composition;
}

std::shared_ptr<ui::Image> ImageManager::renderImage(const Asset& asset, core::Size target, ImageContentMode mode,
                                                     const ImageRequestOptions& options, core::Error* error) {
  std::string path = library_->pathForFile(asset.originalFile);
  std::error_code ec;
  if (asset.originalFile.empty() || !std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = photosError(9, "the original of " + asset.localIdentifier + " is missing");
    return nullptr;
  }
  // Sides below 1 are raised to 1, so the scale never divides by zero when the library has no
  // dimensions.
  core::Size shown{static_cast<double>(std::max(1, asset.pixelWidth)),
                   static_cast<double>(std::max(1, asset.pixelHeight))};
  core::Size need{};
  if (!isMaximumSize(target)) {
    // The cap at 1.0 avoids asking the decoder for more pixels than the original has. Rounding up
    // keeps the decoded image from falling short of the target: 1600x1202 fitted into 400x400
    // scales by 0.25 and asks for 400x301. For a maximum size request, need keeps its default
    // value.
    double scale = std::min(1.0, scaleToTarget(shown, target, mode));
    need = core::Size{std::ceil(shown.width * scale), std::ceil(shown.height * scale)};
  }
  auto decoded = asset.mediaType == AssetMediaType::Video ? decodeVideoFrame(path, need) : decodePhoto(path, need);
  if (!decoded) {
    if (error) *error = decoded.error();
    return nullptr;
  }
  auto image = *decoded;
  if (isMaximumSize(target) || options.resizeMode == ImageRequestOptions::ResizeMode::None) return image;
  bool fill = mode == ImageContentMode::AspectFill;
  if (options.resizeMode == ImageRequestOptions::ResizeMode::Exact) return scaledImage(image, target, fill, true);
  // The decoder may return more pixels than were asked for, so the scale is taken again from the
  // real image. In Fast mode a result already at or below the target is returned as it is.
  double scale = scaleToTarget(displayedPixelSize(*image), target, mode);
  return scale < 1.0 ? scaledImage(image, target, fill, false) : image;
}

AssetPtr ImageManager::ensureLocal(const AssetPtr& asset, bool networkAccessAllowed, const ProgressHandler& progress,
                                   const std::shared_ptr<Request>& request, ResultInfo& info) {
  if (!asset->isInCloud()) return asset;
  // Stays true after a successful download, so the result tells that the original had to come from
  // the cloud.
  info.inCloud = true;
  if (!networkAccessAllowed) {
    info.error = cloudError(kCloudErrorNetwork, "the original is in the cloud and network access is not allowed");
    return nullptr;
  }
  // A cancel from another thread is noticed at the next progress step, before the handler is
  // called again. A stop from the handler sets the same flag, so the delivery reports the ended
  // download as cancelled and not merely as failed.
  auto downloaded = library_->downloadOriginal(asset, [&](double fraction) {
    if (request->cancelled) return false;
    bool stop = false;
    if (progress) progress(fraction, std::nullopt, stop, info);
    if (stop) request->cancelled = true;
    return !stop;
  });
  if (!downloaded) {
    info.error = downloaded.error();
    return nullptr;
  }
  return *downloaded;
}

void ImageManager::runImageRequest(AssetPtr asset, core::Size target, ImageContentMode mode,
                                   ImageRequestOptions options, ImageResultHandler handler,
                                   std::shared_ptr<Request> request) {
  ResultInfo info;
  info.requestID = request->id;
  std::shared_ptr<ui::Image> image;
  if (!asset) {
    info.error = photosError(5, "no asset");
  } else if (!request->cancelled) {
    if (auto local = ensureLocal(asset, options.networkAccessAllowed, options.progressHandler, request, info)) {
      core::Error error;
      image = renderImage(*local, target, mode, options, &error);
      if (!image) info.error = error;
    }
  }
  // The lambda owns copies of the image and info and is mutable so that it can change them. It
  // reads the cancelled flag when it runs, so a cancel that arrives after rendering but before the
  // main queue gets here still yields a null image. The record is removed before the handler is
  // called.
  auto deliver = [self = shared_from_this(), handler, request, image, info]() mutable {
    if (request->finished.exchange(true)) return;
    if (request->cancelled) {
      image = nullptr;
      info.cancelled = true;
    }
    self->finishRequest(request->id);
    if (handler) handler(image, info);
  };
  bool onMain = !options.synchronous && options.deliveryMode != ImageRequestOptions::DeliveryMode::HighQualityFormat;
  if (onMain)
    core::Queue::main().async(std::move(deliver));
  else
    deliver();
}

ImageRequestID ImageManager::requestImageForAsset(const AssetPtr& asset, core::Size targetSize,
                                                  ImageContentMode contentMode, const ImageRequestOptions& options,
                                                  ImageResultHandler resultHandler) {
  auto request = startRequest();
  ImageRequestID id = request->id;
  // A synchronous request runs on the caller's thread and does not consult the cache. A null asset
  // also takes this way, since the code below dereferences it.
  if (options.synchronous || !asset) {
    runImageRequest(asset, targetSize, contentMode, options, resultHandler, request);
    return id;
  }
  using Delivery = ImageRequestOptions::DeliveryMode;
  if (auto cached = cachedImage(asset->localIdentifier, targetSize, contentMode)) {
    // Even a cache hit is posted, so the caller has the id before the handler runs on the main
    // queue.
    core::Queue::main().async(
        [self = shared_from_this(), request, resultHandler, cached, inCloud = asset->isInCloud()] {
          if (request->finished.exchange(true)) return;
          self->finishRequest(request->id);
          ResultInfo info{request->id, inCloud};
          if (request->cancelled) info.cancelled = true;
          if (resultHandler) resultHandler(info.cancelled ? nullptr : cached, info);
        });
    return id;
  }
  // The kept thumbnail is read on a worker too, so that a grid asking for many cells never
  // waits; what it yields is posted to the main queue before the final image.
  auto self = shared_from_this();
  core::Queue::global().async([self, asset, targetSize, contentMode, options, resultHandler, request] {
    if (options.deliveryMode != Delivery::HighQualityFormat && !request->cancelled) {
      auto thumb = self->thumbnail(*asset);
      // A scale of at most 1.0 means the thumbnail only has to shrink. A 400x300 thumbnail filling
      // 200x200 needs 0.667 and is enough; filling 600x600 needs 2.0 and is not.
      bool thumbIsEnough = thumb && !isMaximumSize(targetSize) &&
                           scaleToTarget(displayedPixelSize(*thumb), targetSize, contentMode) <= 1.0;
      if (thumb && (thumbIsEnough || options.deliveryMode == Delivery::FastFormat)) {
        bool fill = contentMode == ImageContentMode::AspectFill;
        auto image = scaledImage(thumb, targetSize, fill, false);
        // FastFormat accepts a thumbnail that is too small as the final answer, and the third
        // field then marks it degraded.
        ResultInfo info{request->id, asset->isInCloud(), !thumbIsEnough};
        core::Queue::main().async([self, request, resultHandler, image, info]() mutable {
          if (request->finished.exchange(true)) return;
          self->finishRequest(request->id);
          if (request->cancelled) info.cancelled = true;
          if (resultHandler) resultHandler(info.cancelled ? nullptr : image, info);
        });
        return;
      }
      if (thumb) {
        // Opportunistic: the kept thumbnail first, marked degraded, then the final image.
        core::Queue::main().async([request, resultHandler, thumb, inCloud = asset->isInCloud()] {
          // Only reads finished and does not claim it, since the final image is still to come and
          // must be able to deliver.
          if (request->finished || request->cancelled) return;
          ResultInfo info{request->id, inCloud, true};
          if (resultHandler) resultHandler(thumb, info);
        });
      }
    }
    // Also reached without a usable thumbnail, so FastFormat then falls back to the original.
    self->runImageRequest(asset, targetSize, contentMode, options, resultHandler, request);
  });
  return id;
}

ImageRequestID ImageManager::requestAVAssetForVideo(const AssetPtr& asset, const VideoRequestOptions& options,
                                                    AVAssetResultHandler resultHandler) {
  auto request = startRequest();
  auto self = shared_from_this();
  // The captured self keeps the manager alive until the worker is done, even if the caller lets go
  // of it.
  core::Queue::global().async([self, asset, options, resultHandler, request] {
    ResultInfo info;
    info.requestID = request->id;
    std::shared_ptr<media::Asset> playable;
    if (!asset || asset->mediaType != AssetMediaType::Video) {
      info.error = photosError(5, "not a video");
    } else if (!request->cancelled) {
      if (auto local = self->ensureLocal(asset, options.networkAccessAllowed, options.progressHandler, request, info)) {
        core::Error error;
        playable = self->playableAsset(*local, options.version == VideoRequestOptions::Version::Current, &error);
        if (!playable) info.error = error;
      }
    }
    // Same closing steps as for images, but run directly on the worker instead of being posted to
    // the main queue.
    if (request->finished.exchange(true)) return;
    if (request->cancelled) {
      playable = nullptr;
      info.cancelled = true;
    }
    self->finishRequest(request->id);
    if (resultHandler) resultHandler(playable, nullptr, info);
  });
  return request->id;
}

}  // namespace photos

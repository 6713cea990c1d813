#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/error.h"
#include "platform/core/geometry.h"
#include "platform/media/asset.h"
#include "platform/photos/asset.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/image.h"

namespace photos {

using ImageRequestID = int32_t;
inline constexpr ImageRequestID kInvalidImageRequestID = 0;
// A target size asking for the full image.
inline constexpr core::Size kImageManagerMaximumSize{-1, -1};

enum class ImageContentMode : int { AspectFit = 0, AspectFill = 1 };

// What comes with a result (the info keys: in cloud, error, cancelled, degraded).
struct ResultInfo {
  ImageRequestID requestID = kInvalidImageRequestID;
  bool inCloud = false;
  bool degraded = false;
  bool cancelled = false;
  std::optional<core::Error> error;
};

// Download progress 0..1 of a cloud original; setting `stop` ends the request.
using ProgressHandler =
    std::function<void(double progress, const std::optional<core::Error>& error, bool& stop, const ResultInfo& info)>;

struct ImageRequestOptions {
  enum class Version { Current = 0, Original = 2 };
  enum class DeliveryMode { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
  enum class ResizeMode { None = 0, Fast = 1, Exact = 2 };
  Version version = Version::Current;
  DeliveryMode deliveryMode = DeliveryMode::Opportunistic;
  ResizeMode resizeMode = ResizeMode::Fast;
  bool networkAccessAllowed = false;
  bool synchronous = false;
  ProgressHandler progressHandler;
};

struct VideoRequestOptions {
  enum class Version { Current = 0, Original = 1 };
  Version version = Version::Current;
  bool networkAccessAllowed = false;
  ProgressHandler progressHandler;
};

using ImageResultHandler = std::function<void(std::shared_ptr<ui::Image> image, const ResultInfo& info)>;
// The audio mix of the original platform is not kept; the middle argument is always null.
using AVAssetResultHandler =
    std::function<void(std::shared_ptr<media::Asset> asset, const void* audioMix, const ResultInfo& info)>;

// Images and playable assets of library assets. Request ids are positive and unique.
// Opportunistic results may come twice (a degraded one from the kept thumbnail, then the
// final one), both on the main queue; high-quality, fast-format-less and AV results and every
// progress call come on worker threads; a synchronous request answers before it returns. Every
// request calls its result handler with a final (not degraded) result exactly once, also when
// cancelled. Local assets never call progress.
class ImageManager : public std::enable_shared_from_this<ImageManager> {
public:
  static std::shared_ptr<ImageManager> defaultManager();  // over PhotoLibrary::shared()
  static std::shared_ptr<ImageManager> create(std::shared_ptr<PhotoLibrary> library);
  virtual ~ImageManager();

  ImageRequestID requestImageForAsset(const AssetPtr& asset, core::Size targetSize, ImageContentMode contentMode,
                                      const ImageRequestOptions& options, ImageResultHandler resultHandler);
  ImageRequestID requestAVAssetForVideo(const AssetPtr& asset, const VideoRequestOptions& options,
                                        AVAssetResultHandler resultHandler);
  // A finished or unknown id does nothing.
  void cancelImageRequest(ImageRequestID requestID);

  // The current version of a local video: the edit as a composition, else the original.
  std::shared_ptr<media::Asset> playableAsset(const Asset& asset, bool currentVersion, core::Error* error);
  // The kept thumbnail (upright), or null.
  std::shared_ptr<ui::Image> thumbnail(const Asset& asset);

protected:
  explicit ImageManager(std::shared_ptr<PhotoLibrary> library);
  // Caching managers answer from their cache.
  virtual std::shared_ptr<ui::Image> cachedImage(const std::string&, core::Size, ImageContentMode) { return nullptr; }
  // The full result of an image request, computed on the calling thread.
  std::shared_ptr<ui::Image> renderImage(const Asset& asset, core::Size target, ImageContentMode mode,
                                         const ImageRequestOptions& options, core::Error* error);
  std::shared_ptr<PhotoLibrary> library_;

private:
  struct Request;
  std::shared_ptr<Request> startRequest();
  void finishRequest(ImageRequestID id);
  // Downloads a cloud original when allowed; the result is the asset to read, or null.
  AssetPtr ensureLocal(const AssetPtr& asset, bool networkAccessAllowed, const ProgressHandler& progress,
                       const std::shared_ptr<Request>& request, ResultInfo& info);
  void runImageRequest(AssetPtr asset, core::Size target, ImageContentMode mode, ImageRequestOptions options,
                       ImageResultHandler handler, std::shared_ptr<Request> request);

  std::atomic<ImageRequestID> nextID_{1};
  std::mutex requestsMutex_;
  std::map<ImageRequestID, std::shared_ptr<Request>> requests_;
};

}  // namespace photos

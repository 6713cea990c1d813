#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/geometry.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"
#include "platform/media/pixel_buffer.h"
#include "platform/media/video_composition.h"

namespace media {

enum class AssetImageGeneratorResult { Succeeded = 0, Failed = 1, Cancelled = 2 };

// Images of an asset at given times, as BGRA PixelBuffers (row 0 at the top); treat them as
// read-only, they may be shared with the decoder's pool until released.
// The frame given for a time is the one whose interval contains it, whatever the tolerance: a
// zero tolerance is exact, and the default (infinite) tolerance gives the same exact frame.
// Times past the end give the last frame; negative or invalid times fail.
class AssetImageGenerator {
public:
  static std::shared_ptr<AssetImageGenerator> assetImageGeneratorWithAsset(std::shared_ptr<Asset> asset);
  ~AssetImageGenerator();  // cancels and waits for outstanding asynchronous work

  bool appliesPreferredTrackTransform = false;  // without a video composition: turn upright
  core::Size maximumSize{};                     // zero: no limit; else fit within, aspect kept, never larger
  core::Time requestedTimeToleranceBefore = core::Time::positiveInfinity();
  core::Time requestedTimeToleranceAfter = core::Time::positiveInfinity();
  std::shared_ptr<MutableVideoComposition> videoComposition;  // frames through its compositor when set

  // One image, synchronously. Null and the error on failure.
  std::shared_ptr<PixelBuffer> copyCGImageAtTime(core::Time requestedTime, core::Time* actualTime = nullptr,
                                                 core::Error* error = nullptr);

  using CompletionHandler =
      std::function<void(core::Time requestedTime, std::shared_ptr<PixelBuffer> image, core::Time actualTime,
                         AssetImageGeneratorResult result, const core::Error& error)>;
  // Images for many times, one completion each, in the given order, on a worker thread.
  void generateCGImagesAsynchronouslyForTimes(std::vector<core::Time> requestedTimes, CompletionHandler handler);
  // Completions not yet delivered report Cancelled.
  void cancelAllCGImageGeneration();

  const std::shared_ptr<Asset>& asset() const { return asset_; }

  struct State;  // decoders and engine of one thread

private:
  explicit AssetImageGenerator(std::shared_ptr<Asset> asset);
  std::shared_ptr<PixelBuffer> generate(State& state, core::Time t, core::Time* actual, core::Error* error);
  std::shared_ptr<Asset> asset_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::atomic<int> generation_{0};
  std::unique_ptr<State> syncState_;
};

}  // namespace media

/*
 * Produces still images from an asset at requested times, either on the caller's thread or on a
 * worker thread per batch. Both ways end in generate(), which gets a frame from a decoder or a
 * composition engine and then turns and shrinks it as asked. Synchronous calls take turns on one
 * State under the mutex, while each batch owns a State and decodes without the lock. Cancelling
 * raises a counter that a batch compares with the value it started from.
 */
#include "platform/media/image_generator.h"

#include <cmath>

#include "platform/media/frame_engine.h"

namespace media {

struct AssetImageGenerator::State {
  std::shared_ptr<MutableVideoComposition> composition;  // what `engine` was made for
  std::unique_ptr<FrameEngine> engine;
  std::unique_ptr<VideoTrackDecoder> decoder;  // a file asset without a composition
  FrameScaler scaler;
};

std::shared_ptr<AssetImageGenerator> AssetImageGenerator::assetImageGeneratorWithAsset(std::shared_ptr<Asset> asset) {
  return std::shared_ptr<AssetImageGenerator>(new AssetImageGenerator(std::move(asset)));
}

AssetImageGenerator::AssetImageGenerator(std::shared_ptr<Asset> asset)
    : asset_(std::move(asset)), syncState_(std::make_unique<State>()) {}

AssetImageGenerator::~AssetImageGenerator() {
  cancelAllCGImageGeneration();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // The threads are taken out under the lock but joined without it: a handler may call
    // copyCGImageAtTime(), which needs the same mutex, and would otherwise block the join forever.
    workers.swap(workers_);
  }
  for (auto& w : workers) {
    if (w.get_id() == std::this_thread::get_id())
      w.detach();  // released from its own handler
    else if (w.joinable())
      w.join();
  }
}

std::shared_ptr<PixelBuffer> AssetImageGenerator::generate(State& state, core::Time t, core::Time* actual,
                                                           core::Error* error) {
  if (!asset_) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "no asset");
    return nullptr;
  }
  if (!t.isNumeric() || t < core::Time::zero()) {
    if (error) *error = makeMediaError(kMediaErrorInvalidTimeRange, "invalid image time");
    return nullptr;
  }
  auto videoTracks = asset_->tracksWithMediaType(MediaType::Video);
  // A file with no tracks at all reports why it failed to load; one that has tracks but no
  // picture, such as a sound file, reports kMediaErrorNoVideoTrack.
  if (videoTracks.empty()) {
    if (error)
      *error = asset_->tracks().empty() && asset_->loadError()
                   ? *asset_->loadError()
                   : makeMediaError(kMediaErrorNoVideoTrack, "asset has no video track");
    return nullptr;
  }
  std::shared_ptr<PixelBuffer> frame;
  // The decoder overwrites this with the time of the frame it gives. The engine path leaves it, so
  // there the actual time equals the requested one.
  core::Time frameTime = t;
  int rotation = 0;
  if (!videoComposition && !asset_->isComposition()) {
    auto& track = videoTracks.front();
    if (!state.decoder) state.decoder = VideoTrackDecoder::open(track->sourcePath(), track->streamIndex(), error);
    if (!state.decoder) return nullptr;
    frame = state.decoder->frameAtTime(t, &frameTime, error);
    if (appliesPreferredTrackTransform) rotation = track->rotationDegrees();
  } else {
    // Compares pointers: another composition object makes a new engine, while editing the same
    // object keeps the old one. After a failed create the engine is null, so the next call tries
    // again.
    if (!state.engine || state.composition != videoComposition) {
      state.engine = FrameEngine::create(asset_, videoComposition, error);
      state.composition = videoComposition;
    }
    if (!state.engine) return nullptr;
    frame = state.engine->frameAtTime(t, error);
  }
  if (!frame) return nullptr;
  if (actual) *actual = frameTime;

  // A quarter turn swaps the sides before fitting. A 64x48 frame turned by 270 counts as 48x64;
  // with a limit of 24x100 the scale is min(1, 24/48, 100/64) = 0.5, giving 24x32.
  int w = (rotation % 180 == 0) ? frame->width() : frame->height();
  int h = (rotation % 180 == 0) ? frame->height() : frame->width();
  double scale = 1.0;
  if (maximumSize.width > 0) scale = std::min(scale, maximumSize.width / w);
  if (maximumSize.height > 0) scale = std::min(scale, maximumSize.height / h);
  int ow = std::max(1, static_cast<int>(std::lround(w * scale)));
  int oh = std::max(1, static_cast<int>(std::lround(h * scale)));
  if (rotation == 0 && ow == frame->width() && oh == frame->height()) return frame;
  auto out = PixelBuffer::create(ow, oh, frame->format());
  if (!out || !state.scaler.scaleAspectFit(*frame, *out, rotation)) {
    if (error) *error = makeMediaError(kMediaErrorDecodeFailed, "cannot scale the image");
    return nullptr;
  }
  return out;
}

std::shared_ptr<PixelBuffer> AssetImageGenerator::copyCGImageAtTime(core::Time requestedTime, core::Time* actualTime,
                                                                    core::Error* error) {
  std::lock_guard lock(mutex_);
  return generate(*syncState_, requestedTime, actualTime, error);
}

void AssetImageGenerator::generateCGImagesAsynchronouslyForTimes(std::vector<core::Time> requestedTimes,
                                                                 CompletionHandler handler) {
  // Read before waiting for the mutex, so a cancel that arrives during that wait also covers this
  // batch.
  int generation = generation_.load();
  std::lock_guard lock(mutex_);
  workers_.emplace_back([this, times = std::move(requestedTimes), handler = std::move(handler), generation] {
    State state;
    for (core::Time t : times) {
      if (generation_.load() != generation) {
        if (handler)
          handler(t, nullptr, core::Time::invalid(), AssetImageGeneratorResult::Cancelled,
                  makeMediaError(kMediaErrorCancelled, "image generation cancelled"));
        continue;
      }
      core::Error error;
      core::Time actual = core::Time::invalid();
      auto image = generate(state, t, &actual, &error);
      if (handler)
        handler(t, image, actual, image ? AssetImageGeneratorResult::Succeeded : AssetImageGeneratorResult::Failed,
                error);
    }
  });
}

// A batch begun at 0 sees 1 after this and reports its remaining times as Cancelled; a batch begun
// later starts from 1 and runs normally.
void AssetImageGenerator::cancelAllCGImageGeneration() { ++generation_; }

}  // namespace media

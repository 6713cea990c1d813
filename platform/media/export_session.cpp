#include "platform/media/export_session.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <vector>

#include "platform/media/audio_mix.h"
#include "platform/media/audio_renderer.h"
#include "platform/media/encoder.h"
#include "platform/media/frame_engine.h"

namespace media {

__extension__ typedef __int128 Int128;  // exact products of 64-bit times

std::optional<core::Size> presetBox(const std::string& presetName) {
  if (presetName == AssetExportPreset640x480) return core::Size{640, 480};
  if (presetName == AssetExportPreset1280x720) return core::Size{1280, 720};
  if (presetName == AssetExportPreset1920x1080) return core::Size{1920, 1080};
  if (presetName == AssetExportPreset3840x2160) return core::Size{3840, 2160};
  return std::nullopt;
}

core::Size fitRenderSizeToPreset(core::Size renderSize, core::Size box) {
  double w = std::max(1.0, std::round(renderSize.width)), h = std::max(1.0, std::round(renderSize.height));
  double bw = box.width, bh = box.height;
  if ((h > w) != (bh > bw)) std::swap(bw, bh);  // a portrait frame goes into the box turned
  double scale = std::min({1.0, bw / w, bh / h});
  auto even = [](double v) { return std::max(2.0, std::floor(v / 2.0) * 2.0); };
  // The epsilon keeps exact fits (1920 * 0.5 = 960) from dropping a pixel to rounding.
  return core::Size{even(w * scale + 1e-6), even(h * scale + 1e-6)};
}

namespace {

std::string pathFromURL(const std::string& url) { return pathFromURLString(url); }

std::optional<std::string> containerFor(const std::string& fileType) {
  if (fileType == FileTypeMPEG4 || fileType == "mp4" || fileType == "m4v") return "mp4";
  if (fileType == FileTypeQuickTimeMovie || fileType == "mov") return "mov";
  return std::nullopt;
}

// ceil(duration / step) for positive numeric times.
int64_t frameCount(core::Time duration, core::Time step) {
  Int128 n = static_cast<Int128>(duration.value) * step.timescale;
  Int128 d = static_cast<Int128>(duration.timescale) * step.value;
  return static_cast<int64_t>((n + d - 1) / d);
}

// Frames of the composition on their way from the compositor to the encoder, in order.
struct VideoQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::map<int64_t, FrameEngine::Result> ready;
  int64_t outstanding = 0;  // requested and not yet taken by the encoder
  bool producerDone = false;
  bool encoderDone = false;  // the encode thread has left, normally or not
  bool stop = false;
};

// Mixed audio on its way to the encoder.
struct AudioQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::vector<float>> chunks;
  std::vector<std::vector<float>> spare;  // chunks the encoder is done with, for reuse
  bool done = false;
  bool stop = false;
  std::optional<core::Error> error;
};

constexpr int64_t kMaxFramesInFlight = 6;
constexpr size_t kMaxAudioChunks = 32;
constexpr int kAudioChunkFrames = 4096;
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

}  // namespace

std::shared_ptr<AssetExportSession> AssetExportSession::exportSessionWithAsset(std::shared_ptr<Asset> asset,
                                                                               const std::string& presetName) {
  if (!presetBox(presetName)) return nullptr;
  return std::shared_ptr<AssetExportSession>(new AssetExportSession(std::move(asset), presetName));
}

AssetExportSession::AssetExportSession(std::shared_ptr<Asset> asset, std::string presetName)
    : asset_(std::move(asset)), presetName_(std::move(presetName)) {}

AssetExportSession::~AssetExportSession() {
  cancelled_ = true;
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id())
      worker_.detach();  // released from its own handler
    else
      worker_.join();
  }
}

std::optional<core::Error> AssetExportSession::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

core::Size AssetExportSession::outputSize() const {
  std::lock_guard lock(mutex_);
  return outputSize_;
}

void AssetExportSession::exportAsynchronously(std::function<void()> completionHandler) {
  std::lock_guard lock(mutex_);
  AssetExportSessionStatus s = status_.load();
  // One export per session; a session cancelled before it started still answers, as cancelled.
  bool cancelledBeforeStart = s == AssetExportSessionStatus::Cancelled && !worker_.joinable();
  if (s != AssetExportSessionStatus::Unknown && !cancelledBeforeStart) return;
  if (!cancelledBeforeStart) status_ = AssetExportSessionStatus::Waiting;
  // The session stays alive until its handler has run.
  worker_ = std::thread(
      [self = shared_from_this(), handler = std::move(completionHandler)]() mutable { self->run(std::move(handler)); });
}

void AssetExportSession::cancelExport() {
  cancelled_ = true;
  AssetExportSessionStatus expected = AssetExportSessionStatus::Unknown;
  status_.compare_exchange_strong(expected, AssetExportSessionStatus::Cancelled);
}

void AssetExportSession::fail(core::Error e) {
  std::lock_guard lock(mutex_);
  error_ = std::move(e);
}

void AssetExportSession::run(std::function<void()> handler) {
  auto finishWith = [&](AssetExportSessionStatus s) {
    status_ = s;
    if (s == AssetExportSessionStatus::Completed) progress_ = 1.0f;
    if (handler) handler();
  };
  auto failWith = [&](int code, std::string message) {
    fail(makeMediaError(code, std::move(message)));
    finishWith(AssetExportSessionStatus::Failed);
  };
  if (cancelled_) return finishWith(AssetExportSessionStatus::Cancelled);
  status_ = AssetExportSessionStatus::Exporting;

  // ---- settings ----
  std::string path = pathFromURL(outputURL);
  if (path.empty()) return failWith(kMediaErrorCannotWrite, "no output URL");
  auto container = containerFor(outputFileType);
  if (!container) return failWith(kMediaErrorInvalidArgument, "unsupported output file type " + outputFileType);
  if (!asset_ || asset_->tracks().empty()) {
    if (asset_ && asset_->loadError()) {
      fail(*asset_->loadError());
      return finishWith(AssetExportSessionStatus::Failed);
    }
    return failWith(kMediaErrorFileNotReadable, "the asset cannot be read");
  }
  core::Time assetDuration = asset_->duration();
  core::Time start = timeRange.start;
  core::Time duration = timeRange.duration;
  if (!assetDuration.isNumeric() || assetDuration <= core::Time::zero())
    return failWith(kMediaErrorInvalidTimeRange, "the asset has no duration");
  if (!start.isNumeric() || start < core::Time::zero() || start >= assetDuration)
    return failWith(kMediaErrorInvalidTimeRange, "export range starts outside the asset");
  if (duration.isPositiveInfinity()) duration = assetDuration - start;
  if (!duration.isNumeric() || duration <= core::Time::zero())
    return failWith(kMediaErrorInvalidTimeRange, "zero, negative or invalid export range");
  if (start + duration > assetDuration) duration = assetDuration - start;  // a range past the end is cut there

  core::Error error;
  core::Size box = *presetBox(presetName_);
  std::unique_ptr<FrameEngine> engine;
  core::Size outSize;
  if (videoComposition) {
    if (!videoComposition->isValid(&error)) {
      fail(error);
      return finishWith(AssetExportSessionStatus::Failed);
    }
    outSize = fitRenderSizeToPreset(videoComposition->renderSize, box);
    engine = FrameEngine::create(asset_, videoComposition, &error);
  } else {
    // No composition: the source frames pass through, scaled straight to the output size.
    auto props = MutableVideoComposition::videoCompositionWithPropertiesOfAsset(asset_);
    outSize = fitRenderSizeToPreset(props->renderSize, box);
    engine = FrameEngine::create(asset_, nullptr, &error, outSize);
  }
  if (!engine) {
    fail(error);
    return finishWith(AssetExportSessionStatus::Failed);
  }
  {
    std::lock_guard lock(mutex_);
    outputSize_ = outSize;
  }
  core::Time step = engine->frameDuration();
  int64_t totalFrames = frameCount(duration, step);

  bool hasAudio = false;
  for (auto& t : asset_->tracksWithMediaType(MediaType::Audio))
    if (t->isDecodable()) hasAudio = true;

  EncoderSettings settings;
  settings.width = static_cast<int>(outSize.width);
  settings.height = static_cast<int>(outSize.height);
  settings.frameDuration = step;
  settings.hasAudio = hasAudio;
  settings.sampleRate = kSampleRate;
  settings.channels = kChannels;
  settings.fileType = *container;
  settings.x264Preset = x264Preset;
  settings.crf = crf;
  settings.faststart = true;
  settings.failIfExists = true;  // never overwrite a file the caller did not clear
  std::unique_ptr<MovieEncoder> encoder = MovieEncoder::open(path, settings, &error);
  if (!encoder) {
    fail(error);
    return finishWith(AssetExportSessionStatus::Failed);
  }

  // ---- pipeline: compose here, audio and encode on their own threads ----
  VideoQueue video;
  AudioQueue audio;
  std::optional<core::Error> encodeError;
  const int64_t totalAudioFrames = hasAudio ? static_cast<int64_t>(std::llround(duration.seconds() * kSampleRate)) : 0;

  std::thread audioThread;
  if (hasAudio) {
    audioThread = std::thread([&] {
      AudioRenderer renderer(asset_, audioMix, kSampleRate, kChannels);
      renderer.seek(start);
      int64_t produced = 0;
      while (produced < totalAudioFrames) {
        int want = static_cast<int>(std::min<int64_t>(kAudioChunkFrames, totalAudioFrames - produced));
        std::vector<float> chunk;
        {
          std::lock_guard lock(audio.mutex);
          if (!audio.spare.empty()) {
            chunk = std::move(audio.spare.back());
            audio.spare.pop_back();
          }
        }
        chunk.assign(static_cast<size_t>(want) * kChannels, 0.0f);
        core::Error e;
        int got = renderer.read(chunk.data(), want, &e);
        if (got < 0) {
          std::lock_guard lock(audio.mutex);
          audio.error = e;
          break;
        }
        // Past the end of the sources the movie still has picture: pad with silence.
        if (got < want && got >= 0) std::fill(chunk.begin() + static_cast<long>(got) * kChannels, chunk.end(), 0.0f);
        produced += want;
        std::unique_lock lock(audio.mutex);
        audio.cv.wait(lock, [&] { return audio.stop || audio.chunks.size() < kMaxAudioChunks; });
        if (audio.stop) return;
        audio.chunks.push_back(std::move(chunk));
        audio.cv.notify_all();
      }
      std::lock_guard lock(audio.mutex);
      audio.done = true;
      audio.cv.notify_all();
    });
  }

  auto encodeAll = [&] {
    int64_t audioWritten = 0;
    // Audio up to `until` frames goes in before the video frame that starts there.
    auto feedAudio = [&](int64_t until) -> bool {
      while (hasAudio && audioWritten < until) {
        std::vector<float> chunk;
        {
          std::unique_lock lock(audio.mutex);
          audio.cv.wait(lock, [&] { return audio.stop || !audio.chunks.empty() || audio.done || audio.error; });
          if (audio.error) {
            encodeError = *audio.error;
            return false;
          }
          if (audio.stop) return false;
          if (audio.chunks.empty()) return true;  // done
          chunk = std::move(audio.chunks.front());
          audio.chunks.pop_front();
          audio.cv.notify_all();
        }
        core::Error e;
        if (!encoder->appendAudio(chunk.data(), static_cast<int>(chunk.size() / kChannels), &e)) {
          encodeError = e;
          return false;
        }
        audioWritten += static_cast<int64_t>(chunk.size() / kChannels);
        std::lock_guard lock(audio.mutex);
        audio.spare.push_back(std::move(chunk));
      }
      return true;
    };
    for (int64_t i = 0; i < totalFrames; ++i) {
      FrameEngine::Result result;
      {
        std::unique_lock lock(video.mutex);
        video.cv.wait(lock,
                      [&] { return video.stop || video.ready.count(i) || (video.producerDone && !video.outstanding); });
        if (video.stop || !video.ready.count(i)) return;
        result = std::move(video.ready[i]);
        video.ready.erase(i);
        --video.outstanding;
        video.cv.notify_all();
      }
      if (result.outcome != AsynchronousVideoCompositionRequest::Outcome::Composed) {
        encodeError = result.outcome == AsynchronousVideoCompositionRequest::Outcome::Cancelled
                          ? makeMediaError(kMediaErrorCompositorFailed, "the compositor cancelled a frame")
                          : result.error;
        return;
      }
      core::Time pts = core::Time::make(step.value * i, step.timescale);
      int64_t audioUntil = static_cast<int64_t>(std::llround(pts.seconds() * kSampleRate));
      if (!feedAudio(std::min(audioUntil, totalAudioFrames))) return;
      core::Error e;
      if (!encoder->appendVideo(*result.frame, pts, &e)) {
        encodeError = e;
        return;
      }
      progress_ = static_cast<float>(i + 1) / static_cast<float>(totalFrames + 1);
    }
    feedAudio(totalAudioFrames);
  };
  std::thread encodeThread([&] {
    encodeAll();
    std::lock_guard lock(video.mutex);
    video.encoderDone = true;
    video.cv.notify_all();
  });

  // Compose in order, at most a few frames ahead of the encoder.
  std::optional<core::Error> composeError;
  for (int64_t i = 0; i < totalFrames; ++i) {
    {
      std::unique_lock lock(video.mutex);
      while (!video.stop && !video.encoderDone && video.outstanding >= kMaxFramesInFlight && !cancelled_)
        video.cv.wait_for(lock, std::chrono::milliseconds(50));
      if (video.stop || video.encoderDone) break;
      ++video.outstanding;
    }
    if (cancelled_) {
      std::lock_guard lock(video.mutex);
      --video.outstanding;
      break;
    }
    core::Time t = start + core::Time::make(step.value * i, step.timescale);
    core::Error e;
    bool started = engine->requestFrame(
        t,
        [&video, i](FrameEngine::Result r) {
          std::lock_guard lock(video.mutex);
          video.ready[i] = std::move(r);
          video.cv.notify_all();
        },
        &e);
    if (!started) {
      composeError = e;
      std::lock_guard lock(video.mutex);
      --video.outstanding;
      break;
    }
  }
  {
    std::lock_guard lock(video.mutex);
    video.producerDone = true;
    video.cv.notify_all();
  }
  // Wait for the encoder, checking for a cancel while it drains.
  auto stopAll = [&] {
    engine->cancelAllPendingRequests();
    {
      std::lock_guard lock(video.mutex);
      video.stop = true;
      video.cv.notify_all();
    }
    std::lock_guard lock(audio.mutex);
    audio.stop = true;
    audio.cv.notify_all();
  };
  if (composeError || cancelled_) stopAll();
  {
    // A cancel during the drain must still stop the encoder promptly.
    std::unique_lock lock(video.mutex);
    while (!video.stop && !video.encoderDone) {
      video.cv.wait_for(lock, std::chrono::milliseconds(20));
      if (cancelled_) {
        lock.unlock();
        stopAll();
        lock.lock();
      }
    }
  }
  encodeThread.join();
  if (encodeError || cancelled_) stopAll();
  if (audioThread.joinable()) audioThread.join();
  // Requests still inside the compositor hold references to `video`; wait for them to answer.
  {
    std::unique_lock lock(video.mutex);
    video.cv.wait(lock, [&] {
      int64_t answered = static_cast<int64_t>(video.ready.size());
      return video.outstanding <= answered || video.outstanding <= 0;
    });
  }
  engine.reset();

  if (cancelled_) {
    encoder->abort();
    return finishWith(AssetExportSessionStatus::Cancelled);
  }
  if (composeError || encodeError) {
    encoder->abort();
    fail(composeError ? *composeError : *encodeError);
    return finishWith(AssetExportSessionStatus::Failed);
  }
  encoder->setEndTime(duration);
  if (!encoder->finish(&error)) {
    fail(error);
    return finishWith(AssetExportSessionStatus::Failed);
  }
  finishWith(AssetExportSessionStatus::Completed);
}

}  // namespace media

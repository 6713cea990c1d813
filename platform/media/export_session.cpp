/*
 * Exports an asset to a movie file on a worker thread. The worker first turns the session's
 * settings into a plan holding the path, range, frame engine and encoder, then runs a pipeline
 * over it and reports the outcome through status, error and handler. Inside the pipeline the
 * worker requests composed frames, a second thread encodes, and a third mixes audio when there is
 * any. Two mutex-guarded queues connect them, and their limits make a fast producer wait for the
 * encoder. Cancelling sets a flag that the stages poll, and the pipeline must have drained before
 * the plan it refers to goes away.
 */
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

// The largest frame a preset allows, in landscape form. An unknown name gives no box, which is how
// the factory below recognizes a preset it must refuse.
std::optional<core::Size> presetBox(const std::string& presetName) {
  if (presetName == AssetExportPreset640x480) return core::Size{640, 480};
  if (presetName == AssetExportPreset1280x720) return core::Size{1280, 720};
  if (presetName == AssetExportPreset1920x1080) return core::Size{1920, 1080};
  if (presetName == AssetExportPreset3840x2160) return core::Size{3840, 2160};
  return std::nullopt;
}

// Scales the frame to fit the box with its proportions kept, never enlarging it, and rounds both
// sides down to even numbers of at least 2. A 1080x1920 frame in the 640x480 box turns the box to
// 480x640, takes the smaller ratio 640/1920, and comes out as 360x640.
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

// Maps the accepted spellings to the encoder's container name, with "m4v" written as "mp4".
// Anything else gives no value, and prepare() reports it as an unsupported type.
std::optional<std::string> containerFor(const std::string& fileType) {
  if (fileType == FileTypeMPEG4 || fileType == "mp4" || fileType == "m4v") return "mp4";
  if (fileType == FileTypeQuickTimeMovie || fileType == "mov") return "mov";
  return std::nullopt;
}

// ceil(duration / step) for positive numeric times.
int64_t frameCount(core::Time duration, core::Time step) {
  // Cross-multiplied so that the ceiling is exact, without going through floating point. Half a
  // second at 1/30 gives n = 30, d = 2 and 15 frames; 51/100 s gives n = 1530, d = 100 and 16
  // frames, the last one cut short by the end time.
  Int128 n = static_cast<Int128>(duration.value) * step.timescale;
  Int128 d = static_cast<Int128>(duration.timescale) * step.value;
  return static_cast<int64_t>((n + d - 1) / d);
}

// Frames of the composition on their way from the compositor to the encoder, in order.
struct VideoQueue {
  // Guards the other fields, which the compose, encode and compositor callback sides share.
  std::mutex mutex;
  std::condition_variable cv;
  // Keyed by frame index, so results may arrive in any order while the encoder takes them strictly
  // by number.
  std::map<int64_t, FrameEngine::Result> ready;
  int64_t outstanding = 0;  // requested and not yet taken by the encoder
  // No further requests will come. Together with outstanding == 0 it tells the encoder that a
  // missing frame will never arrive.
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
  // Set when the mixer fails to read; the encode thread turns it into the export's error.
  std::optional<core::Error> error;
};

// Bounds how many composed frames exist at once, since finished pictures wait in memory until
// encoded.
constexpr int64_t kMaxFramesInFlight = 6;
// 32 chunks of 4096 frames are close to 3 seconds of sound at 44100 Hz, the most the mixer may
// queue ahead.
constexpr size_t kMaxAudioChunks = 32;
constexpr int kAudioChunkFrames = 4096;
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

}  // namespace

std::shared_ptr<AssetExportSession> AssetExportSession::exportSessionWithAsset(std::shared_ptr<Asset> asset,
                                                                               const std::string& presetName) {
  // Refusing unknown presets here is what lets prepare() dereference presetBox() without a check.
  if (!presetBox(presetName)) return nullptr;
  return std::shared_ptr<AssetExportSession>(new AssetExportSession(std::move(asset), presetName));
}

AssetExportSession::AssetExportSession(std::shared_ptr<Asset> asset, std::string presetName)
    : asset_(std::move(asset)), presetName_(std::move(presetName)) {}

// While the worker runs it holds a reference to the session, so this runs after an export has
// ended or when none was started. If the worker itself drops the last reference, joining would
// mean a thread waiting for itself, hence the detach.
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

// Starts the export and returns at once; the handler is later called on the worker thread. A
// repeated call is ignored and its handler is not called.
void AssetExportSession::exportAsynchronously(std::function<void()> completionHandler) {
  std::lock_guard lock(mutex_);
  AssetExportSessionStatus s = status_.load();
  // One export per session; a session cancelled before it started still answers, as cancelled.
  bool cancelledBeforeStart = s == AssetExportSessionStatus::Cancelled && !worker_.joinable();
  if (s != AssetExportSessionStatus::Unknown && !cancelledBeforeStart) return;
  // Set before the thread exists, so that it cannot overwrite the Exporting status the worker
  // stores.
  if (!cancelledBeforeStart) status_ = AssetExportSessionStatus::Waiting;
  // The session stays alive until its handler has run.
  worker_ = std::thread(
      [self = shared_from_this(), handler = std::move(completionHandler)]() mutable { self->run(std::move(handler)); });
}

// Asks for a stop without waiting for it. The status changes here only if the export has not
// started; a running one is marked Cancelled by run() once its threads have ended, and a finished
// one keeps its result.
void AssetExportSession::cancelExport() {
  cancelled_ = true;
  AssetExportSessionStatus expected = AssetExportSessionStatus::Unknown;
  status_.compare_exchange_strong(expected, AssetExportSessionStatus::Cancelled);
}

void AssetExportSession::fail(core::Error e) {
  std::lock_guard lock(mutex_);
  error_ = std::move(e);
}

// What one export works with once its settings are checked.
struct ExportPlan {
  std::string path;
  // Both are on the asset's timeline. Times in the written movie start at zero, so start is added
  // when requesting frames but not when encoding them.
  core::Time start, duration;
  core::Time step;
  int64_t totalFrames = 0;
  bool hasAudio = false;
  int64_t totalAudioFrames = 0;
  core::Size outSize;
  std::unique_ptr<FrameEngine> engine;
  std::unique_ptr<MovieEncoder> encoder;
};

namespace {

// The export range within the asset; a range past the end is cut there.
std::optional<core::Error> checkRange(const Asset& asset, core::TimeRange range, ExportPlan& plan) {
  core::Time assetDuration = asset.duration();
  core::Time start = range.start, duration = range.duration;
  if (!assetDuration.isNumeric() || assetDuration <= core::Time::zero())
    return makeMediaError(kMediaErrorInvalidTimeRange, "the asset has no duration");
  if (!start.isNumeric() || start < core::Time::zero() || start >= assetDuration)
    return makeMediaError(kMediaErrorInvalidTimeRange, "export range starts outside the asset");
  // An infinite duration means everything from start to the end of the asset.
  if (duration.isPositiveInfinity()) duration = assetDuration - start;
  if (!duration.isNumeric() || duration <= core::Time::zero())
    return makeMediaError(kMediaErrorInvalidTimeRange, "zero, negative or invalid export range");
  // For a 10 s asset, a range starting at 8 s and lasting 5 s is cut to 2 s.
  if (start + duration > assetDuration) duration = assetDuration - start;
  plan.start = start;
  plan.duration = duration;
  return std::nullopt;
}

// The frame engine at the output size: the composition's render size fitted to the preset, or,
// without a composition, the source frames scaled straight to the output size.
std::optional<core::Error> openFrameEngine(const std::shared_ptr<Asset>& asset,
                                           const std::shared_ptr<MutableVideoComposition>& videoComposition,
                                           core::Size box, ExportPlan& plan) {
  core::Error error;
  if (videoComposition) {
    if (!videoComposition->isValid(&error)) return error;
    plan.outSize = fitRenderSizeToPreset(videoComposition->renderSize, box);
    plan.engine = FrameEngine::create(asset, videoComposition, &error);
  } else {
    auto props = MutableVideoComposition::videoCompositionWithPropertiesOfAsset(asset);
    plan.outSize = fitRenderSizeToPreset(props->renderSize, box);
    plan.engine = FrameEngine::create(asset, nullptr, &error, plan.outSize);
  }
  if (!plan.engine) return error;
  // The frame step comes from the engine, so the count, the request times and the encoder's
  // timestamps all share one value.
  plan.step = plan.engine->frameDuration();
  plan.totalFrames = frameCount(plan.duration, plan.step);
  return std::nullopt;
}

// Compose on the calling thread, mix audio and encode on their own threads. Frames go to the
// encoder in order, at most a few ahead; audio up to a frame's time goes in before it.
class ExportPipeline {
public:
  // Keeps references to everything passed in, so the plan and the session's members must outlive
  // the pipeline.
  ExportPipeline(ExportPlan& plan, const std::shared_ptr<Asset>& asset, const std::shared_ptr<MutableAudioMix>& mix,
                 const std::atomic<bool>& cancelled, std::atomic<float>& progress)
      : plan_(plan), asset_(asset), mix_(mix), cancelled_(cancelled), progress_(progress) {}

  // Runs to the end, a failure or a cancel; the error of the first failure, if any.
  std::optional<core::Error> run() {
    if (plan_.hasAudio) audioThread_ = std::thread([this] { mixAudio(); });
    std::thread encodeThread([this] {
      encodeAll();
      std::lock_guard lock(video_.mutex);
      video_.encoderDone = true;
      video_.cv.notify_all();
    });
    composeAll();
    if (composeError_ || cancelled_) stopAll();
    waitForEncoder();
    encodeThread.join();
    // The encoder may have left early with the mixer waiting for room in its queue; without this
    // stop the join below would never return.
    if (encodeError_ || cancelled_) stopAll();
    if (audioThread_.joinable()) audioThread_.join();
    waitForCompositor();
    plan_.engine.reset();
    // A compose failure goes first, because stopping after it can make the encoder see cancelled
    // frames and record an error that is a mere consequence.
    return composeError_ ? composeError_ : encodeError_;
  }

private:
  // Produces exactly totalAudioFrames frames in chunks. For half a second, 22050 frames, that is
  // five chunks of 4096 and a last one of 1570.
  void mixAudio() {
    AudioRenderer renderer(asset_, mix_, kSampleRate, kChannels);
    renderer.seek(plan_.start);
    int64_t produced = 0;
    while (produced < plan_.totalAudioFrames) {
      int want = static_cast<int>(std::min<int64_t>(kAudioChunkFrames, plan_.totalAudioFrames - produced));
      std::vector<float> chunk;
      {
        std::lock_guard lock(audio_.mutex);
        if (!audio_.spare.empty()) {
          // Reuses the memory of a chunk already encoded. An empty spare list is fine, as assign()
          // below allocates when needed.
          chunk = std::move(audio_.spare.back());
          audio_.spare.pop_back();
        }
      }
      chunk.assign(static_cast<size_t>(want) * kChannels, 0.0f);
      core::Error e;
      int got = renderer.read(chunk.data(), want, &e);
      if (got < 0) {
        std::lock_guard lock(audio_.mutex);
        audio_.error = e;
        break;
      }
      // Past the end of the sources the movie still has picture: pad with silence.
      if (got < want) std::fill(chunk.begin() + static_cast<long>(got) * kChannels, chunk.end(), 0.0f);
      produced += want;
      std::unique_lock lock(audio_.mutex);
      // Holds the mixer back while the queue is full. The stop flag is part of the condition so
      // that a stopped export does not leave this thread asleep.
      audio_.cv.wait(lock, [&] { return audio_.stop || audio_.chunks.size() < kMaxAudioChunks; });
      if (audio_.stop) return;
      audio_.chunks.push_back(std::move(chunk));
      audio_.cv.notify_all();
    }
    std::lock_guard lock(audio_.mutex);
    // Also reached after a read error; feedAudio() checks the error first, so a failure is not
    // taken for a normal end.
    audio_.done = true;
    audio_.cv.notify_all();
  }

  // Audio up to `until` frames goes to the encoder.
  bool feedAudio(int64_t until) {
    while (plan_.hasAudio && audioWritten_ < until) {
      std::vector<float> chunk;
      {
        std::unique_lock lock(audio_.mutex);
        audio_.cv.wait(lock, [&] { return audio_.stop || !audio_.chunks.empty() || audio_.done || audio_.error; });
        if (audio_.error) {
          encodeError_ = *audio_.error;
          return false;
        }
        if (audio_.stop) return false;
        if (audio_.chunks.empty()) return true;  // done
        chunk = std::move(audio_.chunks.front());
        audio_.chunks.pop_front();
        audio_.cv.notify_all();
      }
      core::Error e;
      if (!plan_.encoder->appendAudio(chunk.data(), static_cast<int>(chunk.size() / kChannels), &e)) {
        encodeError_ = e;
        return false;
      }
      audioWritten_ += static_cast<int64_t>(chunk.size() / kChannels);
      // Returned under the lock but without a notification, since no thread waits for spare
      // chunks.
      std::lock_guard lock(audio_.mutex);
      audio_.spare.push_back(std::move(chunk));
    }
    return true;
  }

  // Body of the encode thread: takes frame i, writes the sound due before it, then the picture.
  // Every early return is followed by encoderDone in the thread's lambda, which releases a
  // composer waiting for room.
  void encodeAll() {
    for (int64_t i = 0; i < plan_.totalFrames; ++i) {
      FrameEngine::Result result;
      {
        std::unique_lock lock(video_.mutex);
        // Wakes for a stop, for the frame whose turn it is, or when nothing more can come. Frames
        // with higher numbers stay in the map until their turn.
        video_.cv.wait(
            lock, [&] { return video_.stop || video_.ready.count(i) || (video_.producerDone && !video_.outstanding); });
        if (video_.stop || !video_.ready.count(i)) return;
        result = std::move(video_.ready[i]);
        video_.ready.erase(i);
        // Taking the frame frees a place in flight, and the notification lets composeAll() request
        // another.
        --video_.outstanding;
        video_.cv.notify_all();
      }
      if (result.outcome != AsynchronousVideoCompositionRequest::Outcome::Composed) {
        // A cancelled frame counts as a compositor failure here. If the user cancelled the export,
        // run() checks that flag first and this error is dropped.
        encodeError_ = result.outcome == AsynchronousVideoCompositionRequest::Outcome::Cancelled
                           ? makeMediaError(kMediaErrorCompositorFailed, "the compositor cancelled a frame")
                           : result.error;
        return;
      }
      core::Time pts = core::Time::make(plan_.step.value * i, plan_.step.timescale);
      // At 1/30 s per frame, frame 1 needs sound up to sample 1470 and draws one chunk of 4096;
      // frame 2 needs 2940 and draws none; frame 3 needs 4410 and draws the second.
      int64_t audioUntil = static_cast<int64_t>(std::llround(pts.seconds() * kSampleRate));
      if (!feedAudio(std::min(audioUntil, plan_.totalAudioFrames))) return;
      core::Error e;
      if (!plan_.encoder->appendVideo(*result.frame, pts, &e)) {
        encodeError_ = e;
        return;
      }
      // The extra one in the divisor keeps progress below 1 until the file is complete: after the
      // last of 15 frames it stands at 15/16.
      progress_ = static_cast<float>(i + 1) / static_cast<float>(plan_.totalFrames + 1);
    }
    // The sound after the last frame's start is still due, as the loop fed audio only up to that
    // time.
    feedAudio(plan_.totalAudioFrames);
  }

  // Requests frames in order, at most kMaxFramesInFlight ahead of the encoder.
  void composeAll() {
    for (int64_t i = 0; i < plan_.totalFrames; ++i) {
      {
        std::unique_lock lock(video_.mutex);
        // The wait has a timeout because cancelling sets a flag and notifies nobody.
        while (!video_.stop && !video_.encoderDone && video_.outstanding >= kMaxFramesInFlight && !cancelled_)
          video_.cv.wait_for(lock, std::chrono::milliseconds(50));
        if (video_.stop || video_.encoderDone) break;
        // Counted before the request, because the callback may answer at once on another thread
        // and the encoder then subtracts the frame.
        ++video_.outstanding;
      }
      if (cancelled_) {
        std::lock_guard lock(video_.mutex);
        --video_.outstanding;
        break;
      }
      core::Time t = plan_.start + core::Time::make(plan_.step.value * i, plan_.step.timescale);
      core::Error e;
      bool started = plan_.engine->requestFrame(
          t,
          [this, i](FrameEngine::Result r) {
            // Runs wherever the compositor answers and touches this pipeline, which is why run()
            // waits for outstanding requests before returning.
            std::lock_guard lock(video_.mutex);
            video_.ready[i] = std::move(r);
            video_.cv.notify_all();
          },
          &e);
      if (!started) {
        composeError_ = e;
        std::lock_guard lock(video_.mutex);
        // A request that did not start will not be answered, so its count is taken back; otherwise
        // the waits on outstanding would not end.
        --video_.outstanding;
        break;
      }
    }
    std::lock_guard lock(video_.mutex);
    video_.producerDone = true;
    video_.cv.notify_all();
  }

  // Wakes both queues' waiters for good. It may be called more than once, since it just sets flags
  // and cancels what is pending.
  void stopAll() {
    plan_.engine->cancelAllPendingRequests();
    {
      std::lock_guard lock(video_.mutex);
      video_.stop = true;
      video_.cv.notify_all();
    }
    std::lock_guard lock(audio_.mutex);
    audio_.stop = true;
    audio_.cv.notify_all();
  }

  // A cancel during the drain must still stop the encoder promptly.
  void waitForEncoder() {
    std::unique_lock lock(video_.mutex);
    while (!video_.stop && !video_.encoderDone) {
      video_.cv.wait_for(lock, std::chrono::milliseconds(20));
      if (cancelled_) {
        // stopAll() locks the same mutex, which is not recursive, so it must be released first.
        lock.unlock();
        stopAll();
        lock.lock();
      }
    }
  }

  // Requests still inside the compositor hold references to this pipeline; wait for them to answer.
  void waitForCompositor() {
    std::unique_lock lock(video_.mutex);
    video_.cv.wait(lock, [&] {
      int64_t answered = static_cast<int64_t>(video_.ready.size());
      // Results nobody took stay in ready and still count as outstanding, so equality means that
      // every request has been answered.
      return video_.outstanding <= answered || video_.outstanding <= 0;
    });
  }

  ExportPlan& plan_;
  const std::shared_ptr<Asset>& asset_;
  const std::shared_ptr<MutableAudioMix>& mix_;
  const std::atomic<bool>& cancelled_;
  std::atomic<float>& progress_;
  VideoQueue video_;
  AudioQueue audio_;
  std::thread audioThread_;
  // Counted in frames, not samples. Used by the encode thread alone, so it needs no lock.
  int64_t audioWritten_ = 0;
  // Each is written by one thread; run() reads encodeError_ after joining the encode thread.
  std::optional<core::Error> composeError_, encodeError_;
};

}  // namespace

// Checks the settings and fills the plan, cheap checks first. The encoder is opened last, so a bad
// range, type or composition is reported before anything is done at the output path.
std::optional<core::Error> AssetExportSession::prepare(ExportPlan& plan) {
  plan.path = pathFromURL(outputURL);
  if (plan.path.empty()) return makeMediaError(kMediaErrorCannotWrite, "the output URL names no usable file path");
  auto container = containerFor(outputFileType);
  if (!container) return makeMediaError(kMediaErrorInvalidArgument, "unsupported output file type " + outputFileType);
  if (!asset_ || asset_->tracks().empty()) {
    if (asset_ && asset_->loadError()) return *asset_->loadError();
    return makeMediaError(kMediaErrorFileNotReadable, "the asset cannot be read");
  }
  if (auto e = checkRange(*asset_, timeRange, plan)) return e;
  if (auto e = openFrameEngine(asset_, videoComposition, *presetBox(presetName_), plan)) return e;
  {
    std::lock_guard lock(mutex_);
    outputSize_ = plan.outSize;
  }
  // Audio tracks that cannot be decoded are ignored; if none is left, the movie is written without
  // sound.
  for (auto& t : asset_->tracksWithMediaType(MediaType::Audio))
    if (t->isDecodable()) plan.hasAudio = true;
  if (plan.hasAudio) plan.totalAudioFrames = static_cast<int64_t>(std::llround(plan.duration.seconds() * kSampleRate));

  EncoderSettings settings;
  settings.width = static_cast<int>(plan.outSize.width);
  settings.height = static_cast<int>(plan.outSize.height);
  settings.frameDuration = plan.step;
  settings.hasAudio = plan.hasAudio;
  settings.sampleRate = kSampleRate;
  settings.channels = kChannels;
  settings.fileType = *container;
  settings.x264Preset = x264Preset;
  settings.crf = crf;
  settings.faststart = true;
  settings.failIfExists = true;  // never overwrite a file the caller did not clear
  core::Error error;
  plan.encoder = MovieEncoder::open(plan.path, settings, &error);
  if (!plan.encoder) return error;
  return std::nullopt;
}

// Body of the worker thread. Each path ends in finishWith(), which stores the error before the
// status and calls the handler last, so the handler sees the final state.
void AssetExportSession::run(std::function<void()> handler) {
  auto finishWith = [&](AssetExportSessionStatus s, std::optional<core::Error> e = std::nullopt) {
    if (e) fail(std::move(*e));
    status_ = s;
    if (s == AssetExportSessionStatus::Completed) progress_ = 1.0f;
    if (handler) handler();
  };
  if (cancelled_) return finishWith(AssetExportSessionStatus::Cancelled);
  status_ = AssetExportSessionStatus::Exporting;

  ExportPlan plan;
  if (auto e = prepare(plan)) return finishWith(AssetExportSessionStatus::Failed, std::move(e));
  auto failure = ExportPipeline(plan, asset_, audioMix, cancelled_, progress_).run();
  // Checked before the failure, because a cancel can itself produce errors in the stages; the
  // partial file is removed either way.
  if (cancelled_) {
    plan.encoder->abort();
    return finishWith(AssetExportSessionStatus::Cancelled);
  }
  if (failure) {
    plan.encoder->abort();
    return finishWith(AssetExportSessionStatus::Failed, std::move(failure));
  }
  // Ends the last frame where the range ends instead of after a full step: with 0.51 s at 30
  // frames per second, frame 16 starts at 0.5 s and lasts 0.01 s.
  plan.encoder->setEndTime(plan.duration);
  core::Error error;
  // No abort is needed here, since finish() removes the file itself when it fails.
  if (!plan.encoder->finish(&error)) return finishWith(AssetExportSessionStatus::Failed, error);
  finishWith(AssetExportSessionStatus::Completed);
}

}  // namespace media

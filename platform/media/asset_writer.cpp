/*
 * Writes timed pixel buffers to an H.264 movie on a background thread. The adaptor puts frames in
 * a short bounded queue; the thread takes them out, shifts their times to the session start and
 * passes them to the encoder. Writer, input and thread meet in one core object guarded by a single
 * mutex and condition variable. The order is: add an input, start writing, append frames, then
 * finish or cancel. The status moves from Unknown to Writing and ends as Completed, Failed or
 * Cancelled.
 */
#include "platform/media/asset_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/log.h"

namespace media {

namespace {
// Caps the memory held by waiting frames when the caller is faster than the encoder.
constexpr size_t kMaxQueuedFrames = 4;

std::string pathFromURL(const std::string& url) { return pathFromURLString(url); }
}  // namespace

// State shared by the writer, its input and its encoding thread.
struct AssetWriterCore {
  struct Item {
    std::shared_ptr<const PixelBuffer> buffer;
    core::Time time;
  };

  // Guards the fields below except encoder and thread; the names ending in "Locked" expect the
  // caller to hold it.
  std::mutex mutex;
  // One variable serves several kinds of waiter (encoding thread, blocked appenders,
  // cancelWriting), so changes are announced with notify_all.
  std::condition_variable cv;
  AssetWriterStatus status = AssetWriterStatus::Unknown;
  std::optional<core::Error> error;
  std::deque<Item> queue;
  bool inputFinished = false;
  bool finishRequested = false;
  bool cancelRequested = false;
  std::function<void()> handler;
  bool workerDone = false;  // the thread has taken its last handler
  // Origin of the movie's timeline; when none was set, the first appended frame supplies it.
  std::optional<core::Time> sessionStart;
  std::optional<core::Time> sessionEnd;
  core::Time lastAppended = core::Time::invalid();
  std::unique_ptr<MovieEncoder> encoder;  // touched only by the thread once it runs
  std::thread thread;

  bool readyLocked() const {
    return status == AssetWriterStatus::Writing && !inputFinished && !finishRequested && !cancelRequested &&
           queue.size() < kMaxQueuedFrames;
  }

  void run();
  // Keeps the first error: a writer that has already failed, completed or been cancelled is not
  // changed. The queue is emptied and waiters are woken in every case, so a blocked appender sees
  // the new status and gives up.
  void failLocked(core::Error e) {
    if (status == AssetWriterStatus::Writing || status == AssetWriterStatus::Unknown) {
      status = AssetWriterStatus::Failed;
      error = std::move(e);
    }
    queue.clear();
    cv.notify_all();
  }
};

// Body of the encoding thread. It holds the mutex except around encoder calls and the final
// handler, so callers can append or query while a frame is being encoded. Cancellation is checked
// before the queue and the queue before finishing: a cancel discards waiting frames, a finish
// encodes them first.
void AssetWriterCore::run() {
  // Times of the last two encoded frames, relative to the session start, used to work out how long
  // the final frame lasts.
  core::Time prev = core::Time::invalid();
  core::Time last = core::Time::invalid();
  std::unique_lock lock(mutex);
  for (;;) {
    cv.wait(lock, [&] { return !queue.empty() || finishRequested || cancelRequested; });
    if (cancelRequested) {
      queue.clear();
      lock.unlock();
      if (encoder) encoder->abort();
      lock.lock();
      if (status == AssetWriterStatus::Writing) status = AssetWriterStatus::Cancelled;
      break;
    }
    if (!queue.empty()) {
      Item item = std::move(queue.front());
      queue.pop_front();
      // Taking a frame frees a slot, so an appender blocked on a full queue can go on.
      cv.notify_all();
      if (status != AssetWriterStatus::Writing) continue;
      // Both limits are copied while the lock is held, as other threads may set them during
      // encoding.
      core::Time start = sessionStart.value_or(core::Time::zero());
      std::optional<core::Time> end = sessionEnd;
      lock.unlock();
      bool ok = true;
      core::Error err;
      // Frames outside the session are not part of the movie.
      if (item.time >= start && (!end || item.time < *end)) {
        ok = encoder->appendVideo(*item.buffer, item.time - start, &err);
        if (ok) {
          prev = last;
          last = item.time - start;
        }
      }
      // Gives up the pixel buffer before waiting for the lock, so it is not held longer than
      // needed.
      item.buffer.reset();
      lock.lock();
      if (!ok) {
        failLocked(err);
        if (encoder) {
          lock.unlock();
          encoder->abort();
          lock.lock();
        }
      }
      continue;
    }
    // Finish requested and every frame encoded.
    if (status != AssetWriterStatus::Writing) break;
    std::optional<core::Time> end = sessionEnd;
    core::Time start = sessionStart.value_or(core::Time::zero());
    lock.unlock();
    // An explicit session end wins. Otherwise the last frame is given the gap before it: frames at
    // 0, 1 and 2 s end the movie at 3 s. A single frame has no gap, so no end time is set.
    if (end) {
      encoder->setEndTime(*end - start);
    } else if (prev.isNumeric() && last.isNumeric()) {
      encoder->setEndTime(last + (last - prev));
    }
    core::Error err;
    bool ok = encoder->finish(&err);
    lock.lock();
    if (ok) {
      status = AssetWriterStatus::Completed;
    } else {
      failLocked(err);
    }
    break;
  }
  // The encoder is destroyed before the handler runs.
  encoder.reset();
  std::function<void()> h = std::move(handler);
  handler = nullptr;
  // Set under the same lock that takes the handler, so finishWritingWithCompletionHandler() knows
  // whether a handler stored now would still be picked up.
  workerDone = true;
  cv.notify_all();
  lock.unlock();
  // Called without the lock, because the handler may ask for status() or error(), which take it.
  if (h) h();
}

std::shared_ptr<AssetWriterInput> AssetWriterInput::assetWriterInputWithMediaType(
    MediaType mediaType, const VideoOutputSettings& outputSettings) {
  auto input = std::shared_ptr<AssetWriterInput>(new AssetWriterInput());
  input->mediaType_ = mediaType;
  input->settings_ = outputSettings;
  return input;
}

bool AssetWriterInput::isReadyForMoreMediaData() const {
  // The reference is weak: before the input is added, or once the core is gone, the input is
  // simply not ready.
  auto core = core_.lock();
  if (!core) return false;
  std::lock_guard lock(core->mutex);
  return core->readyLocked();
}

void AssetWriterInput::markAsFinished() {
  auto core = core_.lock();
  if (!core) return;
  std::lock_guard lock(core->mutex);
  core->inputFinished = true;
  core->cv.notify_all();
}

std::shared_ptr<AssetWriterInputPixelBufferAdaptor>
AssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
    const std::shared_ptr<AssetWriterInput>& input) {
  if (!input || input->mediaType() != MediaType::Video) return nullptr;
  auto adaptor = std::make_shared<AssetWriterInputPixelBufferAdaptor>();
  adaptor->input_ = input;
  return adaptor;
}

bool AssetWriterInputPixelBufferAdaptor::appendPixelBuffer(std::shared_ptr<const PixelBuffer> pixelBuffer,
                                                           core::Time presentationTime) {
  // A time that is not numeric could be neither ordered against other frames nor shifted to the
  // session start.
  if (!pixelBuffer || !presentationTime.isNumeric()) return false;
  auto core = input_->core_.lock();
  if (!core) return false;
  std::unique_lock lock(core->mutex);
  // Evaluated again after the wait, since the writer may have finished, failed or been cancelled
  // while this caller slept.
  auto open = [&] {
    return core->status == AssetWriterStatus::Writing && !core->inputFinished && !core->finishRequested &&
           !core->cancelRequested;
  };
  // A caller that ignores the ready flag is held back rather than losing frames.
  core->cv.wait(lock, [&] { return !open() || core->queue.size() < kMaxQueuedFrames; });
  if (!open()) return false;
  // Times must strictly increase; an equal time is refused too. The refused frame changes nothing,
  // so a later one can still be appended.
  if (core->lastAppended.isValid() && presentationTime <= core->lastAppended) {
    core::log("AssetWriter => frame at {} is not after the previous frame", core::describe(presentationTime));
    return false;
  }
  // Without an explicit start, a first frame at 5 s is written at time 0 of the movie.
  if (!core->sessionStart) core->sessionStart = presentationTime;
  core->lastAppended = presentationTime;
  core->queue.push_back({std::move(pixelBuffer), presentationTime});
  core->cv.notify_all();
  return true;
}

std::shared_ptr<AssetWriter> AssetWriter::assetWriterWithURL(const std::string& outputURL, const std::string& fileType,
                                                             core::Error* error) {
  std::string path = pathFromURL(outputURL);
  if (path.empty()) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "no output path");
    return nullptr;
  }
  if (fileType != "mp4" && fileType != "mov" && fileType != "public.mpeg-4" &&
      fileType != "com.apple.quicktime-movie") {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "unknown file type \"" + fileType + "\"");
    return nullptr;
  }
  auto writer = std::shared_ptr<AssetWriter>(new AssetWriter());
  writer->path_ = path;
  writer->fileType_ = fileType;
  writer->core_ = std::make_shared<AssetWriterCore>();
  return writer;
}

// Blocks until the encoding thread has ended. A requested finish is allowed to complete; without
// one, the work is cancelled.
AssetWriter::~AssetWriter() {
  auto& core = *core_;
  {
    std::lock_guard lock(core.mutex);
    // An unfinished writer is cancelled; a failed one is only waiting to be told to stop.
    if (!core.finishRequested) core.cancelRequested = true;
    core.cv.notify_all();
  }
  if (core.thread.joinable()) {
    // The completion handler may drop the last reference on the writer's own thread.
    if (core.thread.get_id() == std::this_thread::get_id()) {
      // A thread cannot join itself. Detaching is enough because the thread's closure owns its own
      // reference to the core.
      core.thread.detach();
    } else {
      core.thread.join();
    }
  }
}

bool AssetWriter::canAddInput(const std::shared_ptr<AssetWriterInput>& input) const {
  std::lock_guard lock(core_->mutex);
  // An input whose core is still alive belongs to another writer and is refused.
  return input && !input_ && input->mediaType() == MediaType::Video && core_->status == AssetWriterStatus::Unknown &&
         input->core_.expired();
}

void AssetWriter::addInput(const std::shared_ptr<AssetWriterInput>& input) {
  if (!canAddInput(input)) {
    core::log("AssetWriter => cannot add the input");
    return;
  }
  input_ = input;
  input->core_ = core_;
}

// Works once: any failure here moves the status to Failed, and a second call returns false.
bool AssetWriter::startWriting() {
  std::unique_lock lock(core_->mutex);
  if (core_->status != AssetWriterStatus::Unknown) return false;
  auto failNow = [&](core::Error e) {
    core_->failLocked(std::move(e));
    core::log("AssetWriter => {}", core_->error->describe());
    return false;
  };
  if (!input_) return failNow(makeMediaError(kMediaErrorInvalidArgument, "the writer has no input"));
  const VideoOutputSettings& vs = input_->outputSettings();
  if (vs.codec != VideoCodecTypeH264) {
    return failNow(makeMediaError(kMediaErrorInvalidArgument, "unsupported codec \"" + vs.codec + "\""));
  }
  EncoderSettings settings;
  settings.width = vs.width;
  settings.height = vs.height;
  settings.hasAudio = false;
  settings.fileType = fileType_;
  // An existing file at the output path makes opening fail instead of being replaced.
  settings.failIfExists = true;
  // Exact frame times matter more here than compression; B-frames add nothing for a few stills.
  settings.maxBFrames = input_->expectsMediaDataInRealTime() ? 0 : -1;
  core::Error err;
  core_->encoder = MovieEncoder::open(path_, settings, &err);
  if (!core_->encoder) return failNow(err);
  core_->status = AssetWriterStatus::Writing;
  // The thread captures the shared core, not the writer, so the writer may be destroyed from
  // within the completion handler.
  core_->thread = std::thread([core = core_] { core->run(); });
  return true;
}

void AssetWriter::startSessionAtSourceTime(core::Time startTime) {
  std::lock_guard lock(core_->mutex);
  // The first start wins, whether set here or by the first frame; moving it later would shift
  // frames already encoded.
  if (startTime.isNumeric() && !core_->sessionStart) core_->sessionStart = startTime;
}

void AssetWriter::endSessionAtSourceTime(core::Time endTime) {
  std::lock_guard lock(core_->mutex);
  // The latest end wins, unlike the start.
  if (endTime.isNumeric()) core_->sessionEnd = endTime;
}

void AssetWriter::finishWritingWithCompletionHandler(std::function<void()> handler) {
  std::unique_lock lock(core_->mutex);
  if (core_->finishRequested) {
    core::log("AssetWriter => finish requested twice");
    lock.unlock();
    // A repeated request still gets its handler called, on a separate thread and without waiting
    // for the first finish.
    if (handler) std::thread(std::move(handler)).detach();
    return;
  }
  core_->finishRequested = true;
  core_->inputFinished = true;
  // While the worker still runs, it takes the handler and calls it after the file is closed or has
  // failed.
  if (core_->thread.joinable() && !core_->workerDone) {
    core_->handler = std::move(handler);
    core_->cv.notify_all();
    return;
  }
  // Never started, failed to start or already cancelled: still answer once, from a thread of the
  // writer.
  if (core_->status == AssetWriterStatus::Unknown) {
    core_->failLocked(makeMediaError(kMediaErrorInvalidArgument, "finish before writing started"));
  }
  lock.unlock();
  // The old thread must be joined first, since assigning to a joinable std::thread terminates the
  // program. The lock is released beforehand because the worker may still need it to end.
  if (core_->thread.joinable()) core_->thread.join();
  core_->thread = std::thread([h = std::move(handler)] {
    if (h) h();
  });
}

void AssetWriter::cancelWriting() {
  std::unique_lock lock(core_->mutex);
  if (core_->status == AssetWriterStatus::Unknown) {
    // Cancelling before the start is final: startWriting() then finds a status other than Unknown
    // and returns false.
    core_->status = AssetWriterStatus::Cancelled;
    return;
  }
  if (core_->status != AssetWriterStatus::Writing) return;
  core_->cancelRequested = true;
  core_->cv.notify_all();
  // Wait until the partial file is gone.
  if (core_->thread.joinable() && core_->thread.get_id() != std::this_thread::get_id()) {
    // For a cancel, the worker changes the status only after abort() has returned. If it was
    // already finishing or failing, the wait ends with Completed or Failed instead.
    core_->cv.wait(lock, [&] { return core_->status != AssetWriterStatus::Writing; });
  }
}

AssetWriterStatus AssetWriter::status() const {
  std::lock_guard lock(core_->mutex);
  return core_->status;
}

std::optional<core::Error> AssetWriter::error() const {
  std::lock_guard lock(core_->mutex);
  return core_->error;
}

}  // namespace media

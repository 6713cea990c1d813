/*
 * Turns item times into composed frames in two ways: a preview queue whose requests come through
 * the callbacks made here, and copyPixelBufferForItemTime, which composes on demand when the queue
 * has no frame. Both use one engine, built on first need under engineMutex_ and dropped when the
 * composition changes. mutex_ guards the composition, mix, status, observers and outputs. Building
 * the engine takes mutex_ while engineMutex_ is held, so code holding mutex_ must not take
 * engineMutex_.
 */
#include "platform/media/player_item.h"

#include <algorithm>
#include <cmath>

#include "platform/core/queue.h"
#include "platform/media/audio_mix.h"
#include "platform/media/frame_engine.h"
#include "platform/media/player_item_video_output.h"
#include "platform/media/player_timebase.h"
#include "platform/media/preview_queue.h"

namespace media {

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<Asset> asset) {
  return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}

PlayerItem::~PlayerItem() {
  queue_.reset();  // stops the worker before the engine goes
  for (auto& output : outputs_) output->item_.reset();
}

std::shared_ptr<MutableVideoComposition> PlayerItem::videoComposition() const {
  std::lock_guard lock(mutex_);
  return videoComposition_;
}

// The new composition is stored before the engine is dropped; the other way round, a request in
// between could build an engine from the old one. The preview queue is made again because it
// receives its frame duration at construction.
void PlayerItem::setVideoComposition(std::shared_ptr<MutableVideoComposition> videoComposition) {
  {
    std::lock_guard lock(mutex_);
    videoComposition_ = std::move(videoComposition);
    ++changeCount_;
  }
  {
    std::lock_guard lock(engineMutex_);
    engine_.reset();  // the next frame is made with the new composition
    cachedFrame_ = -1;
    cachedBuffer_.reset();
  }
  if (queue_) makePreviewQueue();
}

std::shared_ptr<MutableAudioMix> PlayerItem::audioMix() const {
  std::lock_guard lock(mutex_);
  return audioMix_;
}

void PlayerItem::setAudioMix(std::shared_ptr<MutableAudioMix> audioMix) {
  std::lock_guard lock(mutex_);
  audioMix_ = std::move(audioMix);
  // Counts replacements only; editing the mix object in place does not change the number.
  ++changeCount_;
}

int64_t PlayerItem::changeCount() const {
  std::lock_guard lock(mutex_);
  return changeCount_;
}

core::Time PlayerItem::duration() const { return asset_ ? asset_->duration() : core::Time::invalid(); }

bool PlayerItem::hasVideo() const { return asset_ && !asset_->tracksWithMediaType(MediaType::Video).empty(); }

PlayerItemStatus PlayerItem::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::optional<core::Error> PlayerItem::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// The block is not called for the status the item already has. A context may be added several
// times.
void PlayerItem::addStatusObserver(const void* context, std::function<void(PlayerItem&)> block) {
  std::lock_guard lock(mutex_);
  statusObservers_.emplace_back(context, std::move(block));
}

// Removes the newest entry for the context, one per call.
bool PlayerItem::removeStatusObserver(const void* context) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(statusObservers_.rbegin(), statusObservers_.rend(),
                         [&](const auto& entry) { return entry.first == context; });
  if (it == statusObservers_.rend()) return false;
  // A reverse iterator's base() is one place past its element, so the step forward is needed: for
  // a match at index 2, it.base() is index 3 and std::next(it).base() is index 2.
  statusObservers_.erase(std::next(it).base());
  return true;
}

void PlayerItem::setStatus(PlayerItemStatus status, std::optional<core::Error> error) {
  {
    std::lock_guard lock(mutex_);
    // A repeated status neither notifies nor replaces the stored error.
    if (status_ == status) return;
    status_ = status;
    error_ = std::move(error);
  }
  core::Queue::main().async([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    // The blocks are copied and run without the lock, since an observer will likely call status(),
    // which locks the same non-recursive mutex. They see the status at the time they run, so two
    // quick changes may both show the later one.
    std::vector<std::function<void(PlayerItem&)>> blocks;
    {
      std::lock_guard lock(self->mutex_);
      for (auto& [context, block] : self->statusObservers_) blocks.push_back(block);
    }
    for (auto& block : blocks) block(*self);
  });
}

void PlayerItem::addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output) {
  if (!output) return;
  std::lock_guard lock(mutex_);
  if (std::find(outputs_.begin(), outputs_.end(), output) != outputs_.end()) return;
  // The item owns its outputs and they refer back weakly, which avoids an ownership cycle.
  output->item_ = weak_from_this();
  outputs_.push_back(output);
}

void PlayerItem::removeOutput(const std::shared_ptr<PlayerItemVideoOutput>& output) {
  std::lock_guard lock(mutex_);
  auto it = std::find(outputs_.begin(), outputs_.end(), output);
  if (it == outputs_.end()) return;
  (*it)->item_.reset();
  outputs_.erase(it);
}

std::vector<std::shared_ptr<PlayerItemVideoOutput>> PlayerItem::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

// The caller must hold engineMutex_. A failed creation leaves engine_ null, so the next call tries
// again.
bool PlayerItem::ensureEngineLocked(core::Error* error) {
  if (engine_) return true;
  if (!asset_) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "no asset");
    return false;
  }
  engine_ = FrameEngine::create(asset_, videoComposition(), error);
  return engine_ != nullptr;
}

std::shared_ptr<PixelBuffer> PlayerItem::copyPixelBufferForItemTime(core::Time t, core::Error* error) {
  if (!t.isNumeric() || t < core::Time::zero()) t = core::Time::zero();
  if (queue_)
    if (auto queued = queue_->queuedFrameAt(t.seconds())) return queued;
  std::lock_guard lock(engineMutex_);
  if (!ensureEngineLocked(error)) return nullptr;
  // Frames are whole frame durations of the composition; a time inside the frame made last
  // gives that frame again. Past the end the last frame stays.
  const core::Time step = engine_->frameDuration();
  // With 1/30 s frames, 0.05 s gives 1.5 and so frame 1. The small addition keeps a time on a
  // frame boundary from rounding down to the frame before.
  int64_t index = static_cast<int64_t>(std::floor(t.seconds() / step.seconds() + 1e-9));
  const core::Time end = duration();
  if (end.isNumeric()) {
    // The last frame is the one that starts before the end: 2.0 s at 1/30 s gives 59, while 2.01 s
    // gives 60. The subtraction stops rounding from adding a frame, and an asset shorter than a
    // frame still has frame 0.
    int64_t last = static_cast<int64_t>(std::ceil(end.seconds() / step.seconds() - 1e-9)) - 1;
    index = std::min(index, std::max<int64_t>(last, 0));
  }
  // Repeated requests share one buffer, so writing into it would alter what the next caller gets.
  if (index == cachedFrame_ && cachedBuffer_) return cachedBuffer_;
  // The time is built from whole units of the step rather than from seconds, so it does not drift
  // as the index grows.
  auto frame = engine_->frameAtTime(core::Time::make(step.value * index, step.timescale), error);
  if (!frame) return nullptr;
  cachedFrame_ = index;
  cachedBuffer_ = frame;
  return frame;
}

// Only the first decisive result counts: later failures do not undo readiness. A compositor
// failure or a cancelled request leaves the status unknown, so a later frame can still settle it.
void PlayerItem::frameComposed(bool composed, const core::Error& error) {
  if (status() != PlayerItemStatus::Unknown) return;
  if (composed)
    setStatus(PlayerItemStatus::ReadyToPlay, std::nullopt);
  else if (error.code != kMediaErrorCompositorFailed && error.code != kMediaErrorCancelled)
    setStatus(PlayerItemStatus::Failed, error);  // unreadable or undecodable: no frame will come
}

void PlayerItem::makePreviewQueue() {
  // The old queue goes before anything else, so two queues never run for this item. With no
  // timebase the item then stays detached.
  queue_.reset();
  if (!timebase_) return;
  if (!hasVideo()) {
    // Sound only: nothing to compose; readable is ready.
    if (asset_ && asset_->isReadable())
      setStatus(PlayerItemStatus::ReadyToPlay, std::nullopt);
    else
      setStatus(PlayerItemStatus::Failed, asset_ && asset_->loadError()
                                              ? *asset_->loadError()
                                              : makeMediaError(kMediaErrorFileNotReadable, "asset cannot be read"));
    return;
  }
  // Without a composition, the frame duration comes from one derived from the asset's own
  // properties.
  auto composition = videoComposition();
  core::Time frameDuration = composition ? composition->frameDuration : core::Time::invalid();
  if (!composition)
    if (auto own = MutableVideoComposition::videoCompositionWithPropertiesOfAsset(asset_))
      frameDuration = own->frameDuration;
  // The item owns the queue and the queue owns these callbacks; a strong pointer in them would
  // keep the item alive forever.
  std::weak_ptr<PlayerItem> weak = weak_from_this();
  auto request = [weak](core::Time t, FrameEngine::Completion completion, core::Error* error) {
    auto self = weak.lock();
    if (!self) {
      if (error) *error = makeMediaError(kMediaErrorCancelled, "player item gone");
      return false;
    }
    // The same lock as in copyPixelBufferForItemTime, so preview and on-demand requests take turns
    // at the engine.
    std::lock_guard lock(self->engineMutex_);
    return self->ensureEngineLocked(error) && self->engine_->requestFrame(t, std::move(completion), error);
  };
  // Called from the seeking thread; an engine busy decoding is cancelled when it next composes.
  auto cancelAll = [weak] {
    auto self = weak.lock();
    if (!self) return;
    std::unique_lock lock(self->engineMutex_, std::try_to_lock);
    if (lock.owns_lock() && self->engine_) self->engine_->cancelAllPendingRequests();
  };
  auto composed = [weak](bool ok, const core::Error& error) {
    if (auto self = weak.lock()) self->frameComposed(ok, error);
  };
  queue_ = std::make_unique<PreviewQueue>(std::move(request), std::move(cancelAll), frameDuration, duration().seconds(),
                                          timebase_, std::move(composed));
  // Starts at the player's present position, so a composition swapped during playback continues
  // from there and not from zero.
  queue_->seek(timebase_->itemSeconds());
}

// The timebase is kept so that setVideoComposition can rebuild the queue later. It is const here:
// the item reads the time and the player sets it.
void PlayerItem::attachToPlayer(std::shared_ptr<const PlayerTimebase> timebase) {
  timebase_ = std::move(timebase);
  makePreviewQueue();
}

}  // namespace media

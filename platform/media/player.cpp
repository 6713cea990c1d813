/*
 * Plays an item against one timebase shared with the item's preview queue and the sound, so
 * picture, sound and observer ticks follow the same position. Rate changes, seeks, item swaps and
 * reaching the end set the timebase first, then call timingChanged to restart the end check and
 * the ticks. Waiting end checks and ticks carry a counter value and give up once the counter has
 * moved on. They hold weak pointers, so pending work does not keep the player alive.
 */
#include "platform/media/player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/media/player_sound.h"
#include "platform/media/player_timebase.h"
#include "platform/media/preview_queue.h"

namespace media {

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  auto player = std::shared_ptr<Player>(new Player());
  player->item_ = std::move(item);
  player->attachItem();
  return player;
}

Player::Player() : timebase_(std::make_shared<PlayerTimebase>()) {}

Player::~Player() {
  // The sound's volume callback holds a raw this and reads volume_ and muted_. Both are declared
  // after sound_, so default member destruction would end them while the sound still existed.
  sound_.reset();
  if (item_) item_->attachToPlayer(nullptr);
}

// Order matters: the timebase gets the new end and goes back to zero, paused, before the item is
// attached, because attaching makes a preview queue that seeks at once to the timebase's position.
// An unknown (NaN) duration counts as an end of 0.
void Player::attachItem() {
  sound_.reset();
  double end = item_ ? item_->duration().seconds() : 0.0;
  timebase_->setEnd(std::isnan(end) ? 0.0 : end);
  timebase_->reset(0.0, 0.0f);
  if (!item_) return;
  item_->attachToPlayer(timebase_);
  sound_ = std::make_unique<PlayerSound>(item_, timebase_, [this] { return isMuted() ? 0.0f : volume(); });
}

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  if (item_) item_->attachToPlayer(nullptr);
  item_ = std::move(item);
  attachItem();
  timingChanged();
}

float Player::rate() const { return timebase_->rate(); }

// Out of range values are clamped (1.7 gives 1, -0.2 gives 0); NaN and infinities give full
// volume.
void Player::setVolume(float volume) { volume_.store(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f); }

void Player::setRate(float rate) {
  if (!std::isfinite(rate)) return;
  timebase_->setRate(item_ ? rate : 0.0f);
  if (item_ && item_->previewQueue()) item_->previewQueue()->resume();
  timingChanged();
}

core::Time Player::currentTime() const {
  if (!item_) return core::Time::invalid();
  return core::Time::makeWithSeconds(timebase_->itemSeconds(), 600);
}

// Bumping the counters retires end checks and ticks scheduled under the old timing. lastTick_ is
// the last multiple at or before the position: at 1.2 s with a 0.5 s interval it is 2, so the next
// tick is number 3. The 1e-6 absorbs rounding: 0.3 / 0.1 comes out just under 3 and still counts
// as 3.
void Player::timingChanged() {
  ++generation_;
  scheduleEnd();
  for (auto& observer : observers_) {
    ++observer->chain_;
    observer->lastTick_ = static_cast<int64_t>(std::floor(timebase_->itemSeconds() / observer->interval_ + 1e-6));
    tickNow(observer);
    scheduleTick(observer);
  }
}

void Player::scheduleEnd() {
  const float rate = timebase_->rate();
  if (!item_ || rate <= 0.0f) return;
  // Item time left, turned into clock time: at 4 s of 10 s with rate 2 the check comes after 3 s.
  const double remaining = std::max(0.0, (timebase_->end() - timebase_->itemSeconds()) / rate);
  core::Queue::main().asyncAfter(remaining, [weak = weak_from_this(), generation = generation_] {
    if (auto self = weak.lock()) self->reachEnd(generation);
  });
}

void Player::reachEnd(uint64_t generation) {
  if (generation != generation_) return;              // paused, sought or replaced since
  if (timebase_->itemSeconds() < timebase_->end()) {  // the clock came up short: check again
    scheduleEnd();
    return;
  }
  // The player is already stopped at the end when the notification goes out, so a handler that
  // seeks back and plays is not overridden afterwards.
  timebase_->reset(timebase_->end(), 0.0f);
  timingChanged();
  core::NotificationCenter::defaultCenter().post(PlayerItemDidPlayToEndTimeNotification, item_.get());
}

void Player::seekToTime(core::Time time, core::Time, core::Time, std::function<void(bool)> completionHandler) {
  // Frames are composed exactly for the time asked, so every tolerance lands on the same frame.
  if (auto replaced = std::exchange(pendingSeekCompletion_, nullptr))
    core::Queue::main().async([replaced] { replaced(false); });
  // Kept apart from generation_, so that a rate change during a seek does not discard the seek's
  // completion.
  const uint64_t seekGeneration = ++seekGeneration_;
  // A time that is not numeric seeks to the current position.
  const double target = time.isNumeric() ? time.seconds() : timebase_->itemSeconds();
  timebase_->reset(target, timebase_->rate());
  if (sound_) sound_->seek(timebase_->itemSeconds());
  timingChanged();
  PreviewQueue* queue = item_ ? item_->previewQueue() : nullptr;
  if (!queue) {
    // Nothing to compose (no item, sound only or failed): the seek is done at once.
    if (completionHandler) {
      const bool finished = item_ && item_->status() != PlayerItemStatus::Failed;
      core::Queue::main().async([completionHandler, finished] { completionHandler(finished); });
    }
    return;
  }
  // Stored before the queue is asked, so the callback finds it. The callback hops to the main
  // queue, where the seek state is used.
  pendingSeekCompletion_ = std::move(completionHandler);
  queue->seek(timebase_->itemSeconds(), [weak = weak_from_this(), seekGeneration](bool) {
    core::Queue::main().async([weak, seekGeneration] {
      auto self = weak.lock();
      if (!self || self->seekGeneration_ != seekGeneration) return;
      // Cleared before the call: a completion that seeks again must not find itself still pending
      // and be reported as replaced.
      if (auto completion = std::exchange(self->pendingSeekCompletion_, nullptr)) completion(true);
    });
  });
}

TimeObserverToken Player::addPeriodicTimeObserverForInterval(core::Time interval, core::Queue* queue,
                                                             std::function<void(core::Time)> block) {
  if (!interval.isNumeric() || interval.seconds() <= 0 || !block) return nullptr;
  auto observer = std::make_shared<PeriodicTimeObserver>();
  observer->player_ = weak_from_this();
  observer->interval_ = interval.seconds();
  observer->queue_ = queue;
  observer->block_ = std::move(block);
  observer->lastTick_ = static_cast<int64_t>(std::floor(timebase_->itemSeconds() / observer->interval_ + 1e-6));
  // The player keeps the observer alive, so dropping the returned token does not stop the calls;
  // removeTimeObserver does.
  observers_.push_back(observer);
  tickNow(observer);
  scheduleTick(observer);
  return observer;
}

bool Player::removeTimeObserver(const TimeObserverToken& token) {
  auto it = std::find(observers_.begin(), observers_.end(), token);
  if (it == observers_.end()) return false;
  // Ticks already queued can still lock the observer while the caller keeps the token, so this
  // flag is what stops them.
  token->removed_ = true;
  observers_.erase(it);
  return true;
}

void Player::tickNow(const TimeObserverToken& observer) {
  auto deliver = [weakObserver = std::weak_ptr<PeriodicTimeObserver>(observer)] {
    auto o = weakObserver.lock();
    if (!o || o->removed_) return;
    if (auto player = o->player_.lock()) o->block_(player->currentTime());
  };
  core::Queue* queue = observer->queue_ ? observer->queue_ : &core::Queue::main();
  queue->async(deliver);
}

// Schedules one tick, and the tick schedules its successor. With interval 0.5, position 1.2 and
// rate 2, tick 3 is due at 1.5, which is 0.15 s away on the clock. Taking lastTick_ into account
// keeps a multiple from being delivered twice when the position rounds just below it.
void Player::scheduleTick(const TimeObserverToken& observer) {
  const float rate = timebase_->rate();
  if (rate <= 0.0f || observer->removed_) return;
  const double now = timebase_->itemSeconds();
  const double interval = observer->interval_;
  // The next multiple after now; late wake-ups on the real clock skip the missed ones.
  const int64_t tick = std::max(observer->lastTick_, static_cast<int64_t>(std::floor(now / interval + 1e-6))) + 1;
  const double at = static_cast<double>(tick) * interval;
  // A multiple falling exactly on the end is still delivered; later ones are not.
  if (at > timebase_->end() + 1e-9) return;
  core::Queue::main().asyncAfter((at - now) / rate, [weakObserver = std::weak_ptr<PeriodicTimeObserver>(observer),
                                                     chain = observer->chain_, tick] {
    auto o = weakObserver.lock();
    if (!o || o->removed_ || o->chain_ != chain) return;
    auto player = o->player_.lock();
    if (!player) return;
    if (player->timebase_->itemSeconds() + 1e-9 < static_cast<double>(tick) * o->interval_) {
      player->scheduleTick(o);  // the clock came up short
      return;
    }
    // Recorded before the block runs, because a block that seeks sets lastTick_ anew and that
    // value must stand.
    o->lastTick_ = tick;
    if (o->queue_ && o->queue_ != &core::Queue::main())
      o->queue_->async([o, time = player->currentTime()] { o->block_(time); });
    else
      o->block_(player->currentTime());
    player->scheduleTick(o);
  });
}

std::shared_ptr<PixelBuffer> Player::currentFrame(core::Error* error) {
  if (!item_) return nullptr;
  if (item_->status() == PlayerItemStatus::Failed) {
    if (error && item_->error()) *error = *item_->error();
    return nullptr;
  }
  PreviewQueue* queue = item_->previewQueue();
  return queue ? queue->frameForTime(timebase_->itemSeconds()) : nullptr;
}

// The count lives in the preview queue, so it starts again whenever the item makes a new queue.
int64_t Player::droppedFrameCount() const {
  PreviewQueue* queue = item_ ? item_->previewQueue() : nullptr;
  return queue ? queue->stats().dropped : 0;
}

double Player::meanComposeSeconds() const {
  PreviewQueue* queue = item_ ? item_->previewQueue() : nullptr;
  return queue ? queue->stats().meanComposeSeconds : 0.0;
}

}  // namespace media

namespace media {

double Player::lastMixedSoundSeconds() const {
  return sound_ ? sound_->lastMixedItemSeconds() : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace media

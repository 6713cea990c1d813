#include "platform/media/player.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/media/audio_mix.h"
#include "platform/media/frame_engine.h"

namespace media {

// ---- PlayerItem ----

std::shared_ptr<PlayerItem> PlayerItem::playerItemWithAsset(std::shared_ptr<Asset> asset) {
  return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}
PlayerItem::~PlayerItem() = default;

std::shared_ptr<MutableVideoComposition> PlayerItem::videoComposition() const {
  std::lock_guard lock(mutex_);
  return videoComposition_;
}

void PlayerItem::setVideoComposition(std::shared_ptr<MutableVideoComposition> videoComposition) {
  std::lock_guard lock(mutex_);
  videoComposition_ = std::move(videoComposition);
  engine_.reset();  // the next frame is made with the new composition
  cachedFrame_ = -1;
  cachedBuffer_.reset();
}

core::Time PlayerItem::duration() const { return asset_ ? asset_->duration() : core::Time::invalid(); }

std::shared_ptr<PixelBuffer> PlayerItem::copyPixelBufferForItemTime(core::Time t, core::Error* error) {
  std::lock_guard lock(mutex_);
  if (!asset_) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "no asset");
    return nullptr;
  }
  if (!engine_) {
    engine_ = FrameEngine::create(asset_, videoComposition_, error);
    if (!engine_) return nullptr;
  }
  // Frames are whole frame durations of the composition; a time inside the frame shown last
  // gives that frame again.
  core::Time step = engine_->frameDuration();
  if (!t.isNumeric() || t < core::Time::zero()) t = core::Time::zero();
  int64_t index = static_cast<int64_t>(std::floor(t.seconds() / step.seconds() + 1e-9));
  if (index == cachedFrame_ && cachedBuffer_) return cachedBuffer_;
  core::Time frameTime = core::Time::make(step.value * index, step.timescale);
  core::Time end = duration();
  if (end.isNumeric() && frameTime >= end && index > 0) {
    // Past the end the last frame stays.
    index = static_cast<int64_t>(std::ceil(end.seconds() / step.seconds() - 1e-9)) - 1;
    if (index == cachedFrame_ && cachedBuffer_) return cachedBuffer_;
    frameTime = core::Time::make(step.value * index, step.timescale);
  }
  auto frame = engine_->frameAtTime(frameTime, error);
  if (!frame) return nullptr;
  cachedFrame_ = index;
  cachedBuffer_ = frame;
  return frame;
}

// ---- Player ----

std::shared_ptr<Player> Player::playerWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  auto player = std::shared_ptr<Player>(new Player());
  player->item_ = std::move(item);
  return player;
}

Player::~Player() = default;

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  item_ = std::move(item);
  rate_ = 0.0f;
  anchorItemSeconds_ = 0.0;
  anchorClock_ = core::Clock::current().now();
  ++generation_;
}

double Player::itemSeconds() const {
  double t = anchorItemSeconds_;
  if (rate_ != 0.0f) t += (core::Clock::current().now() - anchorClock_) * rate_;
  double end = item_ ? item_->duration().seconds() : 0.0;
  if (std::isnan(end)) end = 0.0;
  return std::clamp(t, 0.0, end);
}

core::Time Player::currentTime() const {
  if (!item_) return core::Time::invalid();
  return core::Time::makeWithSeconds(itemSeconds(), 600);
}

void Player::setRate(float rate) {
  if (!std::isfinite(rate)) return;
  anchorItemSeconds_ = itemSeconds();
  anchorClock_ = core::Clock::current().now();
  rate_ = item_ ? rate : 0.0f;
  ++generation_;
  if (rate_ > 0.0f) scheduleEnd();
}

void Player::scheduleEnd() {
  double end = item_ ? item_->duration().seconds() : 0.0;
  if (std::isnan(end) || rate_ <= 0.0f) return;
  double remaining = std::max(0.0, (end - itemSeconds()) / rate_);
  std::weak_ptr<Player> weak = weak_from_this();
  uint64_t generation = generation_;
  core::Queue::main().asyncAfter(remaining, [weak, generation] {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;  // paused, sought or replaced since
    double endNow = self->item_->duration().seconds();
    if (self->itemSeconds() < endNow) {  // the clock came up short: check again
      self->scheduleEnd();
      return;
    }
    self->anchorItemSeconds_ = endNow;
    self->anchorClock_ = core::Clock::current().now();
    self->rate_ = 0.0f;
    ++self->generation_;
    core::NotificationCenter::defaultCenter().post(PlayerItemDidPlayToEndTimeNotification, self->item_.get());
  });
}

void Player::seekToTime(core::Time time, core::Time, core::Time, std::function<void(bool)> completionHandler) {
  // Frames are pulled exactly for the time shown, so every tolerance lands on the same frame.
  double end = item_ ? item_->duration().seconds() : 0.0;
  if (std::isnan(end)) end = 0.0;
  double target = time.isNumeric() ? std::clamp(time.seconds(), 0.0, end) : anchorItemSeconds_;
  anchorItemSeconds_ = target;
  anchorClock_ = core::Clock::current().now();
  ++generation_;
  uint64_t generation = ++seekGeneration_;
  if (rate_ > 0.0f) scheduleEnd();
  if (completionHandler) {
    std::weak_ptr<Player> weak = weak_from_this();
    core::Queue::main().async([weak, generation, completionHandler = std::move(completionHandler)] {
      auto self = weak.lock();
      completionHandler(self && self->seekGeneration_ == generation);
    });
  }
}

std::shared_ptr<PixelBuffer> Player::currentFrame(core::Error* error) {
  if (!item_) return nullptr;
  return item_->copyPixelBufferForItemTime(currentTime(), error);
}

}  // namespace media

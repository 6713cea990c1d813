#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/queue.h"
#include "platform/core/time.h"
#include "platform/media/pixel_buffer.h"
#include "platform/media/player_item.h"
#include "platform/media/player_item_video_output.h"

namespace media {

class Player;
class PlayerSound;
class PlayerTimebase;

// What addPeriodicTimeObserverForInterval answers; it remembers the player it was added to.
class PeriodicTimeObserver {
public:
  std::shared_ptr<Player> player() const { return player_.lock(); }

private:
  friend class Player;
  std::weak_ptr<Player> player_;
  double interval_ = 0;
  core::Queue* queue_ = nullptr;
  std::function<void(core::Time)> block_;
  int64_t lastTick_ = 0;  // the multiple of the interval delivered last
  uint64_t chain_ = 0;    // a seek or rate change restarts the ticks
  bool removed_ = false;
};
using TimeObserverToken = std::shared_ptr<PeriodicTimeObserver>;

// Plays an item on core::Clock: its time runs at `rate` from where it was started or sought, and
// stops at the item's end (the end notification is posted and the rate drops to 0). A worker
// composes frames ahead into the item's preview queue; drawing takes the one due and never
// waits. Sound is mixed into the process's shared audio output. Call from the main thread.
class Player : public std::enable_shared_from_this<Player> {
public:
  static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
  ~Player();

  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
  void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);  // time goes back to zero, paused
  void play() { setRate(1.0f); }
  void pause() { setRate(0.0f); }
  float rate() const;
  void setRate(float rate);
  float volume() const { return volume_.load(); }
  void setVolume(float volume);
  bool isMuted() const { return muted_.load(); }
  void setMuted(bool muted) { muted_.store(muted); }

  core::Time currentTime() const;  // invalid without an item
  // Clamped to the item. Flushes the preview queue and composes the target first; with zero
  // tolerances the first frame shown contains `time`. The completion runs on the main queue once
  // that frame is ready (false when a later seek replaced this one or there is nothing to seek).
  void seekToTime(core::Time time, core::Time toleranceBefore, core::Time toleranceAfter,
                  std::function<void(bool finished)> completionHandler = {});
  void seekToTime(core::Time time) { seekToTime(time, core::Time::positiveInfinity(), core::Time::positiveInfinity()); }

  // While the rate is not 0 the block runs on `queue` (the main queue when null) at each multiple
  // of the interval of item time; missed multiples are coalesced into one call. It also runs once
  // when added and once after each seek and rate change.
  TimeObserverToken addPeriodicTimeObserverForInterval(core::Time interval, core::Queue* queue,
                                                       std::function<void(core::Time time)> block);
  bool removeTimeObserver(const TimeObserverToken& token);  // false: not one of this player's
  size_t timeObserverCount() const { return observers_.size(); }

  // The frame to show now (what a player layer draws): never decodes or waits.
  std::shared_ptr<PixelBuffer> currentFrame(core::Error* error = nullptr);
  int64_t droppedFrameCount() const;  // preview frames late, skipped or failed
  double meanComposeSeconds() const;
  double lastMixedSoundSeconds() const;  // item time of the sound mixed last; NaN before any

  const std::shared_ptr<PlayerTimebase>& timebase() const { return timebase_; }

private:
  Player();
  void attachItem();
  void timingChanged();  // a seek or rate change: end check and observers start again
  void scheduleEnd();
  void reachEnd(uint64_t generation);
  void tickNow(const TimeObserverToken& observer);
  void scheduleTick(const TimeObserverToken& observer);

  std::shared_ptr<PlayerItem> item_;
  std::shared_ptr<PlayerTimebase> timebase_;
  std::unique_ptr<PlayerSound> sound_;
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> muted_{false};
  std::vector<TimeObserverToken> observers_;
  uint64_t generation_ = 0;      // invalidates end checks made before a change
  uint64_t seekGeneration_ = 0;  // a later seek replaces an earlier one
  std::function<void(bool)> pendingSeekCompletion_;
};

}  // namespace media

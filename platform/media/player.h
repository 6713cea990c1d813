#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"
#include "platform/media/pixel_buffer.h"
#include "platform/media/video_composition.h"

namespace media {

class FrameEngine;
class MutableAudioMix;

// Posted on the main queue, with the item as object, when playback reaches the item's end.
inline constexpr const char* PlayerItemDidPlayToEndTimeNotification = "PlayerItemDidPlayToEndTimeNotification";

// What a player plays: an asset with its video composition and audio mix. Frames are pulled for
// an item time through the composition engine; a frame already shown is handed out again
// without decoding.
class PlayerItem {
public:
  static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<Asset> asset);
  ~PlayerItem();

  const std::shared_ptr<Asset>& asset() const { return asset_; }
  std::shared_ptr<MutableVideoComposition> videoComposition() const;
  void setVideoComposition(std::shared_ptr<MutableVideoComposition> videoComposition);  // nil: the asset as it is
  std::shared_ptr<MutableAudioMix> audioMix;
  core::Time duration() const;  // the asset's; invalid for an unreadable asset

  // The composed frame shown at item time t; null (and the error) when there is none.
  std::shared_ptr<PixelBuffer> copyPixelBufferForItemTime(core::Time t, core::Error* error = nullptr);

private:
  explicit PlayerItem(std::shared_ptr<Asset> asset);
  std::shared_ptr<Asset> asset_;
  mutable std::mutex mutex_;
  std::shared_ptr<MutableVideoComposition> videoComposition_;
  std::unique_ptr<FrameEngine> engine_;
  int64_t cachedFrame_ = -1;
  std::shared_ptr<PixelBuffer> cachedBuffer_;
};

// Plays an item on core::Clock: its time runs at `rate` from where it was started or sought, and
// stops at the item's end (the end notification is posted and the rate drops to 0). Sound is not
// played here. Call from the main thread.
class Player : public std::enable_shared_from_this<Player> {
public:
  static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
  ~Player();

  const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
  void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);  // time goes back to zero, paused
  void play() { setRate(1.0f); }
  void pause() { setRate(0.0f); }
  float rate() const { return rate_; }
  void setRate(float rate);
  float volume = 1.0f;
  bool muted = false;

  core::Time currentTime() const;
  // Clamped to the item; the completion runs on the main queue (true: the seek was not replaced
  // by a later one).
  void seekToTime(core::Time time, core::Time toleranceBefore, core::Time toleranceAfter,
                  std::function<void(bool finished)> completionHandler = {});
  void seekToTime(core::Time time) { seekToTime(time, core::Time::positiveInfinity(), core::Time::positiveInfinity()); }
  // The frame to show now (what a player layer draws).
  std::shared_ptr<PixelBuffer> currentFrame(core::Error* error = nullptr);

private:
  Player() = default;
  double itemSeconds() const;  // current item time in seconds, clamped
  void scheduleEnd();
  std::shared_ptr<PlayerItem> item_;
  float rate_ = 0.0f;
  double anchorItemSeconds_ = 0.0;  // item time at anchorClock_
  double anchorClock_ = 0.0;
  uint64_t generation_ = 0;      // invalidates end checks made before a change
  uint64_t seekGeneration_ = 0;  // a later seek replaces an earlier one
};

}  // namespace media

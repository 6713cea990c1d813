#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"
#include "platform/media/pixel_buffer.h"
#include "platform/media/video_composition.h"

namespace media {

class FrameEngine;
class MutableAudioMix;
class PlayerItemVideoOutput;
class PlayerTimebase;
class PreviewQueue;

// Posted on the main queue, with the item as object, when playback reaches the item's end.
inline constexpr const char* PlayerItemDidPlayToEndTimeNotification = "PlayerItemDidPlayToEndTimeNotification";

enum class PlayerItemStatus { Unknown, ReadyToPlay, Failed };

// What a player plays: an asset with its video composition and audio mix. Its status becomes
// ready once a player has composed its first frame (for an asset without video: once a player
// has it and the asset is readable), and failed when the asset cannot be read or decoded.
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
  static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<Asset> asset);
  ~PlayerItem();

  const std::shared_ptr<Asset>& asset() const { return asset_; }
  std::shared_ptr<MutableVideoComposition> videoComposition() const;
  void setVideoComposition(std::shared_ptr<MutableVideoComposition> videoComposition);  // nil: the asset as it is
  std::shared_ptr<MutableAudioMix> audioMix() const;
  void setAudioMix(std::shared_ptr<MutableAudioMix> audioMix);  // the sound picks it up at once
  core::Time duration() const;                                  // the asset's; invalid for an unreadable asset
  bool hasVideo() const;

  PlayerItemStatus status() const;
  std::optional<core::Error> error() const;  // set with the failed status
  // Observing "status": the block runs on the main queue after each change. Observers are kept
  // per context; removing one for a context that has none answers false.
  void addStatusObserver(const void* context, std::function<void(PlayerItem& item)> block);
  bool removeStatusObserver(const void* context);

  void addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);
  void removeOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);
  std::vector<std::shared_ptr<PlayerItemVideoOutput>> outputs() const;

  // The composed frame at item time t, from the preview queue when it holds it, else composed
  // now (waits for the compositor). Null (and the error) when there is none.
  std::shared_ptr<PixelBuffer> copyPixelBufferForItemTime(core::Time t, core::Error* error = nullptr);

  // The player's side: its preview queue follows `timebase` from now on (null detaches).
  void attachToPlayer(std::shared_ptr<const PlayerTimebase> timebase);
  PreviewQueue* previewQueue() const { return queue_.get(); }
  int64_t changeCount() const;  // grows when the video composition or audio mix is replaced

private:
  explicit PlayerItem(std::shared_ptr<Asset> asset);
  bool ensureEngineLocked(core::Error* error);
  void frameComposed(bool composed, const core::Error& error);
  void setStatus(PlayerItemStatus status, std::optional<core::Error> error);
  void makePreviewQueue();

  std::shared_ptr<Asset> asset_;
  mutable std::mutex mutex_;  // composition, mix, status, observers, outputs
  std::shared_ptr<MutableVideoComposition> videoComposition_;
  std::shared_ptr<MutableAudioMix> audioMix_;
  int64_t changeCount_ = 0;
  PlayerItemStatus status_ = PlayerItemStatus::Unknown;
  std::optional<core::Error> error_;
  std::vector<std::pair<const void*, std::function<void(PlayerItem&)>>> statusObservers_;
  std::vector<std::shared_ptr<PlayerItemVideoOutput>> outputs_;

  std::mutex engineMutex_;  // one thread drives the decoders at a time
  std::unique_ptr<FrameEngine> engine_;
  int64_t cachedFrame_ = -1;
  std::shared_ptr<PixelBuffer> cachedBuffer_;

  std::shared_ptr<const PlayerTimebase> timebase_;
  std::unique_ptr<PreviewQueue> queue_;
};

}  // namespace media

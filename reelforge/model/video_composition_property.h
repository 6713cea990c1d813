/*
 * Keeps the composition, its tracks, the video composition and the audio mix in one process-wide
 * object, reached through sharedInstance(). The render size goes through a locked getter and
 * setter, while the other values are plain public members without a lock, so their users must
 * agree on the order of access.
 */
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/geometry.h"

namespace media {
// Forward declarations are enough here, because a shared_ptr member can hold an incomplete type.
class MutableComposition;
class MutableCompositionTrack;
class MutableVideoComposition;
class MutableAudioMix;
}  // namespace media

namespace reelforge {

// The single record of the last built composition.
class VideoCompositionProperty {
public:
  static std::shared_ptr<VideoCompositionProperty> sharedInstance();
  ~VideoCompositionProperty();

  std::shared_ptr<media::MutableComposition> avComposition;
  std::vector<std::shared_ptr<media::MutableCompositionTrack>> videoCompositionTracks;  // track 0, track 1
  std::shared_ptr<media::MutableCompositionTrack> avVideoCompositionTrack0;
  std::shared_ptr<media::MutableCompositionTrack> avVideoCompositionTrack1;
  std::shared_ptr<media::MutableCompositionTrack> avCompositionTrackMaskVideo;
  std::shared_ptr<media::MutableCompositionTrack> avCompositionTrackOverlayVideo;
  std::shared_ptr<media::MutableCompositionTrack> avCompositionTrackHumanMask;
  std::shared_ptr<media::MutableCompositionTrack> avAudioCompositionTrackTheme;
  std::shared_ptr<media::MutableVideoComposition> avVideoComposition;
  std::shared_ptr<media::MutableAudioMix> avAudioMix;
  std::shared_ptr<void> avSynchronizedLayer;  // no build sets it
  std::shared_ptr<void> caLayer;              // no build sets it

  core::Size szRender() const;
  void setSzRender(core::Size size);

private:
  VideoCompositionProperty();
  // Mutable so that the const getter can lock it; it covers szRender_ alone.
  mutable std::mutex sizeMutex_;
  core::Size szRender_;
};

}  // namespace reelforge

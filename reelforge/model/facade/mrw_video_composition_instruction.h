#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/time.h"
#include "platform/media/video_composition.h"
#include "reelforge/model/facade/track_info.h"

namespace reelforge {

// One compositing instruction per stretch of the composition, with the records the renderer
// needs to draw it. Filled while the composition is built and never changed afterwards; the
// records and the offset are still copied under a lock, since the engine reads from its threads.
class MRWVideoCompositionInstruction : public media::VideoCompositionInstruction {
public:
  // Shows one track unchanged; nothing in the system uses it.
  static std::shared_ptr<MRWVideoCompositionInstruction> initPassThroughTrackID(int32_t passthroughTrackID,
                                                                                core::TimeRange timeRange);
  // Every instruction of a build, with and without a transition.
  static std::shared_ptr<MRWVideoCompositionInstruction> initTransitionWithSourceTrackIDs(
      std::vector<int32_t> sourceTrackIDs, core::TimeRange timeRange);

  core::TimeRange timeRange() const override { return timeRange_; }
  std::vector<int32_t> requiredSourceTrackIDs() const override { return requiredSourceTrackIDs_; }
  bool enablePostProcessing() const override { return true; }
  bool containsTweening() const override { return containsTweening_; }
  int32_t passthroughTrackID() const override { return passthroughTrackID_; }

  TrackInfo foregroundTrackInfo() const;
  void setForegroundTrackInfo(const TrackInfo& info);
  TrackInfo backgroundTrackInfo() const;
  void setBackgroundTrackInfo(const TrackInfo& info);
  TrackInfo maskTrackInfo() const;
  void setMaskTrackInfo(const TrackInfo& info);
  TrackInfo overlayTrackInfo() const;
  void setOverlayTrackInfo(const TrackInfo& info);
  TrackInfo humanMaskTrackInfo() const;
  void setHumanMaskTrackInfo(const TrackInfo& info);
  core::Time compositionTimeOffset() const;
  void setCompositionTimeOffset(core::Time offset);

  bool hasBackgroundTrack = false;
  uint64_t instructionType = 0;  // 0 one clip, 1 a transition between two clips
  uint64_t transitionType = 0;

private:
  MRWVideoCompositionInstruction() = default;
  core::TimeRange timeRange_{};
  std::vector<int32_t> requiredSourceTrackIDs_;
  bool containsTweening_ = false;
  int32_t passthroughTrackID_ = 0;

  mutable std::mutex lock_;
  TrackInfo foreground_{};
  TrackInfo background_{};
  TrackInfo mask_{};
  TrackInfo overlay_{};
  TrackInfo humanMask_{};
  core::Time compositionTimeOffset_ = core::Time::zero();
};

}  // namespace reelforge

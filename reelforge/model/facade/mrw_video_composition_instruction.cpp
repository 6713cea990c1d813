/*
 * Builds compositing instructions through two factories and gives locked access to the records
 * attached to them afterwards. A factory fills the engine fields before it hands out the pointer,
 * so those fields are written without the lock and have no setters. Track records and the time
 * offset arrive later through setters that share one mutex with their getters.
 */
#include "reelforge/model/facade/mrw_video_composition_instruction.h"

#include <utility>

namespace reelforge {

std::shared_ptr<MRWVideoCompositionInstruction> MRWVideoCompositionInstruction::initPassThroughTrackID(
    int32_t passthroughTrackID, core::TimeRange timeRange) {
  // The constructor is private, so std::make_shared could not reach it; plain new inside a member
  // can.
  std::shared_ptr<MRWVideoCompositionInstruction> instruction(new MRWVideoCompositionInstruction());
  instruction->passthroughTrackID_ = passthroughTrackID;
  instruction->timeRange_ = timeRange;
  instruction->containsTweening_ = false;
  return instruction;
}

std::shared_ptr<MRWVideoCompositionInstruction> MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs(
    std::vector<int32_t> sourceTrackIDs, core::TimeRange timeRange) {
  std::shared_ptr<MRWVideoCompositionInstruction> instruction(new MRWVideoCompositionInstruction());
  instruction->requiredSourceTrackIDs_ = std::move(sourceTrackIDs);
  instruction->passthroughTrackID_ = 0;
  instruction->timeRange_ = timeRange;
  // Set even when the instruction covers a single clip, because such instructions come through
  // this factory too.
  instruction->containsTweening_ = true;
  return instruction;
}

// Stamps out one getter and setter pair per record. The getter returns by value, and that copy is
// finished before the guard releases the mutex, so a reader cannot see a half-written record.
#define RF_LOCKED_ACCESSORS(Getter, Setter, Type, field)           \
  Type MRWVideoCompositionInstruction::Getter() const {            \
    std::lock_guard<std::mutex> guard(lock_);                      \
    return field;                                                  \
  }                                                                \
  void MRWVideoCompositionInstruction::Setter(const Type& value) { \
    std::lock_guard<std::mutex> guard(lock_);                      \
    field = value;                                                 \
  }

RF_LOCKED_ACCESSORS(foregroundTrackInfo, setForegroundTrackInfo, TrackInfo, foreground_)
RF_LOCKED_ACCESSORS(backgroundTrackInfo, setBackgroundTrackInfo, TrackInfo, background_)
RF_LOCKED_ACCESSORS(maskTrackInfo, setMaskTrackInfo, TrackInfo, mask_)
RF_LOCKED_ACCESSORS(overlayTrackInfo, setOverlayTrackInfo, TrackInfo, overlay_)
RF_LOCKED_ACCESSORS(humanMaskTrackInfo, setHumanMaskTrackInfo, TrackInfo, humanMask_)
#undef RF_LOCKED_ACCESSORS

core::Time MRWVideoCompositionInstruction::compositionTimeOffset() const {
  std::lock_guard<std::mutex> guard(lock_);
  return compositionTimeOffset_;
}

void MRWVideoCompositionInstruction::setCompositionTimeOffset(core::Time offset) {
  std::lock_guard<std::mutex> guard(lock_);
  compositionTimeOffset_ = offset;
}

}  // namespace reelforge

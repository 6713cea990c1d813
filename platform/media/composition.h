#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/asset.h"

namespace media {

struct CompositionTrackSegment {
  bool isEmpty = false;
  std::shared_ptr<AssetTrack> sourceTrack;  // null when empty
  core::TimeRange source;                   // range in the source track's time
  core::TimeRange target;                   // range in composition time
};

// Maps composition time t into the segment's source time (linear over scaled segments).
core::Time sourceTimeForSegment(const CompositionTrackSegment& segment, core::Time t);

// A composition track is an edit list: segments laid end to end from time zero, in target order.
// Edits are expected from one thread while the composition is built; readers (the frame engine)
// take a snapshot of the segments.
class MutableCompositionTrack : public AssetTrack {
public:
  const std::vector<CompositionTrackSegment>& segments() const { return segments_; }
  // Inserts `range` of `ofTrack` at `atTime`; later segments move by the range's duration.
  // Inserting past the end leaves an empty gap. False (and the error) for an invalid, zero or
  // negative range, a range outside the source track, a null track or one of another media type.
  bool insertTimeRange(core::TimeRange range, const std::shared_ptr<AssetTrack>& ofTrack, core::Time atTime,
                       core::Error* error = nullptr);
  void insertEmptyTimeRange(core::TimeRange range);
  void removeTimeRange(core::TimeRange range);
  // Stretches or squeezes the composition range `range` to `toDuration`; later segments shift.
  void scaleTimeRange(core::TimeRange range, core::Time toDuration);
  // The segment whose target range contains t, or nullptr (past the end or before zero).
  const CompositionTrackSegment* segmentForTime(core::Time t) const;

  core::TimeRange timeRange() const override;
  bool isDecodable() const override;
  core::Size naturalSize() const override;  // set size, else the first source's
  void setPreferredTransform(core::AffineTransform t) { preferredTransform_ = t; }
  void setNaturalSize(core::Size s) { naturalSize_ = s; }
  void setNominalFrameRate(float f) { nominalFrameRate_ = f; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }

private:
  friend class MutableComposition;
  MutableCompositionTrack() = default;
  core::Time endTime() const;
  void splitAt(core::Time t);
  void coalesce();
  std::vector<CompositionTrackSegment> segments_;
  bool enabled_ = true;
};

class MutableComposition : public Asset {
public:
  static std::shared_ptr<MutableComposition> composition();
  // Ids run 1, 2, 3... in creation order; a free preferred id is used when given.
  std::shared_ptr<MutableCompositionTrack> addMutableTrack(MediaType type, int32_t preferredTrackID = 0);
  void removeTrack(const std::shared_ptr<MutableCompositionTrack>& track);
  // Inserts `range` of every track of `ofAsset` into a compatible track (one is added when none
  // is free), at `atTime`.
  bool insertTimeRange(core::TimeRange range, const std::shared_ptr<Asset>& ofAsset, core::Time atTime,
                       core::Error* error = nullptr);
  void insertEmptyTimeRange(core::TimeRange range);
  void removeTimeRange(core::TimeRange range);
  void scaleTimeRange(core::TimeRange range, core::Time toDuration);
  core::Size naturalSize() const { return naturalSize_; }
  void setNaturalSize(core::Size s) { naturalSize_ = s; }

  core::Time duration() const override;  // end of the longest track
  std::vector<std::shared_ptr<AssetTrack>> tracks() const override;
  const std::vector<std::shared_ptr<MutableCompositionTrack>>& compositionTracks() const { return mutableTracks_; }
  std::shared_ptr<MutableCompositionTrack> mutableTrackCompatibleWithTrack(
      const std::shared_ptr<AssetTrack>& track) const;
  bool isComposition() const override { return true; }
  // A deep copy: new tracks with the same segments (sources shared). Later edits of either do
  // not reach the other.
  std::shared_ptr<MutableComposition> copy() const;

private:
  MutableComposition() = default;
  std::vector<std::shared_ptr<MutableCompositionTrack>> mutableTracks_;
  core::Size naturalSize_{};
  int32_t nextTrackID_ = 1;
};

}  // namespace media

/*
 * Builds an editable timeline whose tracks are lists of segments, each mapping a target range on
 * the timeline to a source range in another track, or to nothing when empty. Edits follow one
 * pattern: cut segments at the edges of the range, move or rescale whole segments, then tidy the
 * list. The lookups rely on the segments being in time order and starting at zero. The composition
 * applies an edit to its tracks in turn and owns them, while they refer back to it weakly.
 */
#include "platform/media/composition.h"

#include <algorithm>

namespace media {

__extension__ typedef __int128 Int128;  // exact products of 64-bit times

namespace {

// x * num / den, exact in 128-bit arithmetic, at x's timescale (rounded to nearest).
core::Time scaleTime(core::Time x, core::Time num, core::Time den) {
  if (!x.isNumeric() || !num.isNumeric() || !den.isNumeric() || den.value == 0) return core::Time::invalid();
  // With times as value over timescale, the result at x's timescale is x.value * num.value *
  // den.timescale over num.timescale * den.value.
  Int128 n = static_cast<Int128>(x.value) * num.value * den.timescale;
  Int128 d = static_cast<Int128>(num.timescale) * den.value;
  // The sign moves to n because the rounding below needs a positive divisor.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Division truncates, so half of d is added to the magnitude first: 7/2 gives 4 and -7/2 gives
  // -4.
  Int128 q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
  return core::Time::make(static_cast<int64_t>(q), x.timescale);
}

bool positive(core::Time t) { return t.isNumeric() && t > core::Time::zero(); }

}  // namespace

// Maps a timeline time to the source. With source 10 s to 14 s shown over target 0 s to 2 s, t = 1
// s gives 10 + 1 * 4 / 2 = 12 s. Equal durations skip the scaling and its rounding.
core::Time sourceTimeForSegment(const CompositionTrackSegment& segment, core::Time t) {
  core::Time offset = t - segment.target.start;
  if (segment.source.duration == segment.target.duration) return segment.source.start + offset;
  return segment.source.start + scaleTime(offset, segment.source.duration, segment.target.duration);
}

// ---- MutableCompositionTrack ----

core::Time MutableCompositionTrack::endTime() const {
  return segments_.empty() ? core::Time::zero() : segments_.back().target.end();
}

core::TimeRange MutableCompositionTrack::timeRange() const {
  return core::TimeRange::make(core::Time::zero(), endTime());
}

bool MutableCompositionTrack::isDecodable() const {
  for (auto& s : segments_)
    if (!s.isEmpty && s.sourceTrack && s.sourceTrack->isDecodable()) return true;
  return false;
}

core::Size MutableCompositionTrack::naturalSize() const {
  // A size set on the track wins over that of the first segment with media.
  if (naturalSize_.width > 0 && naturalSize_.height > 0) return naturalSize_;
  for (auto& s : segments_)
    if (!s.isEmpty && s.sourceTrack) return s.sourceTrack->naturalSize();
  return naturalSize_;
}

const CompositionTrackSegment* MutableCompositionTrack::segmentForTime(core::Time t) const {
  if (!t.isNumeric()) return nullptr;
  // Finds the first segment ending after t, so a time on a boundary belongs to the later one: with
  // 0 to 2 and 2 to 5, t = 2 gives the second. The containsTime() test then rejects times before
  // the track starts.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), t,
                             [](core::Time v, const CompositionTrackSegment& s) { return v < s.target.end(); });
  if (it == segments_.end() || !it->target.containsTime(t)) return nullptr;
  return &*it;
}

// Cuts the segment that has t strictly inside; on a boundary or outside the track nothing changes.
// With source 10 s to 14 s over target 0 s to 2 s, a cut at 0.5 s leaves 10 to 11 in the head and
// 11 to 14 in the tail.
void MutableCompositionTrack::splitAt(core::Time t) {
  for (size_t i = 0; i < segments_.size(); ++i) {
    CompositionTrackSegment& s = segments_[i];
    if (!(s.target.start < t && t < s.target.end())) continue;
    CompositionTrackSegment tail = s;
    core::Time headTarget = t - s.target.start;
    core::Time headSource = s.isEmpty ? headTarget : sourceTimeForSegment(s, t) - s.source.start;
    // The tail is computed from the old ends of s, so this must come before the head is shortened.
    tail.target = core::TimeRange::fromTimeToTime(t, s.target.end());
    tail.source = core::TimeRange::fromTimeToTime(s.source.start + headSource, s.source.end());
    s.target.duration = headTarget;
    s.source.duration = headSource;
    segments_.insert(segments_.begin() + static_cast<long>(i) + 1, tail);
    // The insertion may move the vector's storage and leave s dangling, so the loop must not go
    // on.
    return;
  }
}

void MutableCompositionTrack::coalesce() {
  std::vector<CompositionTrackSegment> out;
  for (auto& s : segments_) {
    // Scaling can round a short piece down to zero length; such pieces go.
    if (!s.target.duration.isNumeric() || s.target.duration <= core::Time::zero()) continue;
    if (!out.empty() && out.back().isEmpty && s.isEmpty) {
      // Neighbouring gaps become one, whose source mirrors its target as for other gaps. Segments
      // with media are never joined.
      out.back().target.duration = s.target.end() - out.back().target.start;
      out.back().source = out.back().target;
      continue;
    }
    out.push_back(s);
  }
  segments_ = std::move(out);
}

// Inserts media and pushes later content back: 2 s placed at 3 s in a 5 s track makes it 7 s long.
// The arguments are all checked before the first change, so a refused insertion leaves the track
// as it was.
bool MutableCompositionTrack::insertTimeRange(core::TimeRange range, const std::shared_ptr<AssetTrack>& ofTrack,
                                              core::Time atTime, core::Error* error) {
  auto fail = [&](int code, std::string message) {
    if (error) *error = makeMediaError(code, std::move(message));
    return false;
  };
  if (!ofTrack) return fail(kMediaErrorInvalidArgument, "no source track");
  if (mediaType_ != MediaType::Unknown && ofTrack->mediaType() != mediaType_)
    return fail(kMediaErrorInvalidArgument, "source track has another media type");
  if (!range.start.isNumeric() || !positive(range.duration))
    return fail(kMediaErrorInvalidTimeRange, "zero, negative or invalid range");
  if (!atTime.isNumeric() || atTime < core::Time::zero())
    return fail(kMediaErrorInvalidTimeRange, "invalid insertion time");
  // A track may end a little before its asset (audio and video rarely end together); the asset's
  // duration is accepted as the end, and frames past the track's end repeat its last one.
  core::TimeRange available = ofTrack->timeRange();
  core::Time limit = available.end();
  if (auto owner = ofTrack->asset()) {
    core::Time d = owner->duration();
    if (d.isNumeric() && (!limit.isNumeric() || d > limit)) limit = d;
  }
  if (!available.start.isNumeric() || !limit.isNumeric() || range.start < available.start || range.end() > limit)
    return fail(kMediaErrorInvalidTimeRange, "range outside the source track");

  core::Time end = endTime();
  // Fills up to the insertion point so the list has no hole: a 5 s track with an insertion at 8 s
  // gets a gap from 5 to 8.
  if (atTime > end) {
    CompositionTrackSegment gap;
    gap.isEmpty = true;
    gap.target = core::TimeRange::fromTimeToTime(end, atTime);
    gap.source = gap.target;
    segments_.push_back(gap);
  }
  // After this cut no segment straddles atTime, so whole segments can be shifted.
  splitAt(atTime);
  CompositionTrackSegment seg;
  seg.sourceTrack = ofTrack;
  seg.source = range;
  seg.target = core::TimeRange::make(atTime, range.duration);
  auto pos = std::find_if(segments_.begin(), segments_.end(),
                          [&](const CompositionTrackSegment& s) { return s.target.start >= atTime; });
  for (auto it = pos; it != segments_.end(); ++it) it->target.start = it->target.start + range.duration;
  segments_.insert(pos, seg);
  // A track of unknown type takes the type of its first insertion and refuses others from then on.
  if (mediaType_ == MediaType::Unknown) mediaType_ = ofTrack->mediaType();
  if (nominalFrameRate_ <= 0) nominalFrameRate_ = ofTrack->nominalFrameRate();
  coalesce();
  return true;
}

void MutableCompositionTrack::insertEmptyTimeRange(core::TimeRange range) {
  if (!range.start.isNumeric() || !positive(range.duration) || range.start < core::Time::zero()) return;
  core::Time end = endTime();
  // With a 5 s track and a range of 7 to 9, the gap runs from 5 to 9.
  if (range.start > end) {
    // Nothing after it to move; an empty stretch past the end only lengthens the track.
    CompositionTrackSegment gap;
    gap.isEmpty = true;
    gap.target = core::TimeRange::fromTimeToTime(end, range.end());
    gap.source = gap.target;
    segments_.push_back(gap);
    coalesce();
    return;
  }
  // Within the track the gap opens in place: adding 2 to 3 to a 5 s track moves what followed 2 to
  // start at 3, for a length of 6 s.
  splitAt(range.start);
  CompositionTrackSegment gap;
  gap.isEmpty = true;
  gap.target = range;
  gap.source = range;
  auto pos = std::find_if(segments_.begin(), segments_.end(),
                          [&](const CompositionTrackSegment& s) { return s.target.start >= range.start; });
  for (auto it = pos; it != segments_.end(); ++it) it->target.start = it->target.start + range.duration;
  segments_.insert(pos, gap);
  coalesce();
}

void MutableCompositionTrack::removeTimeRange(core::TimeRange range) {
  if (!range.start.isNumeric() || !positive(range.duration)) return;
  // Clamped to the track, so removing 4 to 10 from a 6 s track takes out 2 s, and that is how far
  // later segments move.
  core::Time start = core::maximum(range.start, core::Time::zero());
  core::Time stop = core::minimum(range.end(), endTime());
  if (stop <= start) return;
  core::Time removed = stop - start;
  splitAt(start);
  splitAt(stop);
  std::vector<CompositionTrackSegment> out;
  for (auto& s : segments_) {
    // The two cuts above ensure each segment lies wholly inside or outside the removed range.
    if (s.target.start >= start && s.target.end() <= stop) continue;
    if (s.target.start >= stop) s.target.start = s.target.start - removed;
    out.push_back(s);
  }
  segments_ = std::move(out);
  coalesce();
}

void MutableCompositionTrack::scaleTimeRange(core::TimeRange range, core::Time toDuration) {
  if (!range.start.isNumeric() || !positive(range.duration) || !positive(toDuration)) return;
  core::Time start = core::maximum(range.start, core::Time::zero());
  core::Time stop = core::minimum(range.end(), endTime());
  if (stop <= start) return;
  // Only the part of the range that the track covers scales; its new length keeps the ratio.
  core::Time covered = stop - start;
  // On a 6 s track, scaling 4 to 8 down to 2 s covers only 2 s, which become 2 * 2 / 4 = 1 s, so
  // the track ends at 5 s.
  core::Time newLength = covered == range.duration ? toDuration : scaleTime(covered, toDuration, range.duration);
  splitAt(start);
  splitAt(stop);
  // Negative when the range shrinks, which pulls later segments forward.
  core::Time shift = newLength - covered;
  for (auto& s : segments_) {
    if (s.target.start >= stop) {
      s.target.start = s.target.start + shift;
    } else if (s.target.start >= start) {
      // Boundaries map linearly; the last one lands exactly on start + newLength.
      core::Time from = s.target.start - start;
      core::Time to = s.target.end() - start;
      core::Time newFrom = scaleTime(from, newLength, covered);
      core::Time newTo = to == covered ? newLength : scaleTime(to, newLength, covered);
      s.target.start = start + newFrom;
      // The source range of media stays as it is; its new ratio to the target is the speed that
      // sourceTimeForSegment() applies.
      s.target.duration = newTo - newFrom;
      if (s.isEmpty) s.source = s.target;
    }
  }
  coalesce();
}

// ---- MutableComposition ----

std::shared_ptr<MutableComposition> MutableComposition::composition() {
  // Must be owned by a shared_ptr, because added and copied tracks take a weak reference to it.
  return std::shared_ptr<MutableComposition>(new MutableComposition());
}

std::shared_ptr<MutableCompositionTrack> MutableComposition::addMutableTrack(MediaType type, int32_t preferredTrackID) {
  auto used = [&](int32_t id) {
    return std::any_of(mutableTracks_.begin(), mutableTracks_.end(), [&](const auto& t) { return t->trackID() == id; });
  };
  int32_t id = preferredTrackID;
  // A preferred ID that is zero, negative or taken is replaced by the next free one.
  if (id <= 0 || used(id)) {
    id = nextTrackID_;
    while (used(id)) ++id;
  }
  // Kept above the IDs handed out, so an automatic ID does not reuse that of a removed track.
  nextTrackID_ = std::max(nextTrackID_, id + 1);
  auto track = std::shared_ptr<MutableCompositionTrack>(new MutableCompositionTrack());
  track->trackID_ = id;
  track->mediaType_ = type;
  track->asset_ = weak_from_this();
  track->decodable_ = true;
  mutableTracks_.push_back(track);
  return track;
}

void MutableComposition::removeTrack(const std::shared_ptr<MutableCompositionTrack>& track) {
  std::erase(mutableTracks_, track);
}

std::shared_ptr<MutableCompositionTrack> MutableComposition::mutableTrackCompatibleWithTrack(
    const std::shared_ptr<AssetTrack>& track) const {
  if (!track) return nullptr;
  for (auto& t : mutableTracks_)
    if (t->mediaType() == track->mediaType()) return t;
  return nullptr;
}

bool MutableComposition::insertTimeRange(core::TimeRange range, const std::shared_ptr<Asset>& ofAsset,
                                         core::Time atTime, core::Error* error) {
  if (!ofAsset || ofAsset->tracks().empty()) {
    if (error) *error = makeMediaError(kMediaErrorFileNotReadable, "asset has no tracks");
    return false;
  }
  if (!range.start.isNumeric() || !positive(range.duration) || !atTime.isNumeric() || atTime < core::Time::zero()) {
    if (error) *error = makeMediaError(kMediaErrorInvalidTimeRange, "zero, negative or invalid range");
    return false;
  }
  // Keeps two source tracks of one type apart: with one audio track here and two in the asset, the
  // first goes into the existing track and the second into a new one.
  std::vector<std::shared_ptr<MutableCompositionTrack>> taken;
  bool inserted = false;
  for (auto& source : ofAsset->tracks()) {
    if (source->mediaType() != MediaType::Video && source->mediaType() != MediaType::Audio) continue;
    std::shared_ptr<MutableCompositionTrack> target;
    for (auto& t : mutableTracks_) {
      if (t->mediaType() == source->mediaType() && std::find(taken.begin(), taken.end(), t) == taken.end()) {
        target = t;
        break;
      }
    }
    bool added = false;
    if (!target) {
      target = addMutableTrack(source->mediaType());
      added = true;
    }
    taken.push_back(target);
    if (!target->insertTimeRange(range, source, atTime, error)) {
      // The refused insertion left the new track empty, so it is dropped; error was already filled
      // by the track.
      if (added) removeTrack(target);
      return false;
    }
    // A track that existed before keeps its own transform.
    if (added) target->setPreferredTransform(source->preferredTransform());
    inserted = true;
  }
  if (!inserted && error) *error = makeMediaError(kMediaErrorFileNotReadable, "asset has no audio or video track");
  return inserted;
}

void MutableComposition::insertEmptyTimeRange(core::TimeRange range) {
  for (auto& t : mutableTracks_) t->insertEmptyTimeRange(range);
}

void MutableComposition::removeTimeRange(core::TimeRange range) {
  for (auto& t : mutableTracks_) t->removeTimeRange(range);
}

// Tracks ending inside the range scale their covered part by the same ratio, which keeps them in
// step with longer ones.
void MutableComposition::scaleTimeRange(core::TimeRange range, core::Time toDuration) {
  for (auto& t : mutableTracks_) t->scaleTimeRange(range, toDuration);
}

// The longest track sets the duration; without tracks it is zero.
core::Time MutableComposition::duration() const {
  core::Time longest = core::Time::zero();
  for (auto& t : mutableTracks_) longest = core::maximum(longest, t->endTime());
  return longest;
}

std::vector<std::shared_ptr<AssetTrack>> MutableComposition::tracks() const {
  return {mutableTracks_.begin(), mutableTracks_.end()};
}

std::shared_ptr<MutableComposition> MutableComposition::copy() const {
  auto out = composition();
  out->naturalSize_ = naturalSize_;
  out->nextTrackID_ = nextTrackID_;
  out->title_ = title_;
  for (auto& t : mutableTracks_) {
    // Copies the segment list, so later edits to either composition leave the other alone, while
    // the source tracks remain shared.
    auto c = std::shared_ptr<MutableCompositionTrack>(new MutableCompositionTrack(*t));
    // The copied track still refers to the old composition until this is set.
    c->asset_ = out->weak_from_this();
    out->mutableTracks_.push_back(c);
  }
  return out;
}

}  // namespace media

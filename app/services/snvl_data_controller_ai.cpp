// The AI-effect ranges in their stored form and in the form the effect timeline draws.
#include <cmath>

#include "app/services/snvl_data_controller.h"

namespace sonvelle {

namespace {

// Stored times are 32-bit float seconds; they come back at timescale 600. A range still open
// ends at +infinity and a time never set is NaN: both keep their meaning instead of passing
// through an integer.
core::Time storedSecondsToTime(const core::Value* stored) {
  float seconds = stored ? static_cast<float>(stored->doubleValue()) : 0.0f;
  if (std::isnan(seconds)) return core::Time::invalid();
  if (std::isinf(seconds)) return seconds > 0 ? core::Time::positiveInfinity() : core::Time::negativeInfinity();
  return core::Time::makeWithSeconds(seconds, 600);
}

// The reverse of storedSecondsToTime. The cast comes before storing, so the timescale is lost and
// 11/10 s is kept as the float nearest 1.1.
core::Value timeToStoredSeconds(core::Time time) { return core::Value(static_cast<float>(time.seconds())); }

// A missing key gives 0, which for "filter" is the number getCalculatedAIEffectsInformation treats
// as an eraser.
int32_t storedInteger(const core::Value& entry, std::string_view key) {
  const core::Value* value = entry.find(key);
  return value ? static_cast<int32_t>(value->intValue()) : 0;
}

// A piece of a split is kept when its start and its length are real times, the length not
// negative.
bool isUsablePiece(core::TimeRange range) {
  // Validity is tested before the comparison, so compare never sees an invalid length. An infinite
  // length passes, which keeps the tail of a range that is still open.
  return range.start.isValid() && range.duration.isValid() && range.duration.epoch == 0 &&
         core::compare(range.duration, core::Time::zero()) >= 0;
}

}  // namespace

// Every entry yields a range, even one with none of the keys, and the order is kept because
// erasers act only on what stands before them.
std::vector<reelforge::AIFilterTimeRange> SNVLDataController::rangesFromStoredList(const core::Value& list) {
  std::vector<reelforge::AIFilterTimeRange> ranges;
  for (const auto& entry : list.arrayValue()) {
    reelforge::AIFilterTimeRange range;
    range.start = storedSecondsToTime(entry.find("startTime"));
    range.end = storedSecondsToTime(entry.find("endTime"));
    range.effect = storedInteger(entry, "filter");
    range.category = storedInteger(entry, "category");
    ranges.push_back(range);
  }
  return ranges;
}

// An absent list leaves the current ranges as they are, whereas setAIEffectsInformation clears
// them.
void SNVLDataController::applyStoredAIList(const std::optional<core::Value>& list) {
  if (list) dataCntl->setAIFilterTimeRanges(rangesFromStoredList(*list));
}

void SNVLDataController::setAIEffectsInformation(const std::optional<core::Value>& list) {
  dataCntl->setAIFilterTimeRanges(list ? rangesFromStoredList(*list) : std::vector<reelforge::AIFilterTimeRange>{});
}

// Erasers are written as recorded, not applied, so the cuts can be worked out again from a
// restored list.
core::Value SNVLDataController::getAIEffectsInformation() {
  core::Value list = core::Value::array();
  for (const auto& range : dataCntl->getAIFilterTimeRanges()) {
    core::Value entry = core::Value::dictionary();
    entry["startTime"] = timeToStoredSeconds(range.start);
    entry["endTime"] = timeToStoredSeconds(range.end);
    entry["filter"] = range.effect;
    entry["category"] = range.category;
    list.push_back(std::move(entry));
  }
  return list;
}

// Returns how many pieces of r are left and writes only those, so a caller that reads both outputs
// must preset them. Either pointer may be null.
int32_t SNVLDataController::splitRange(core::TimeRange r, core::TimeRange cut, core::TimeRange* range1,
                                       core::TimeRange* range2) {
  core::TimeRange overlap = r.intersection(cut);
  // Ranges without an overlap are brought to the zero range, the mark that the "apart" test below
  // looks for.
  if (!overlap.isValid()) overlap = core::TimeRange::zero();
  if (overlap.containsTimeRange(r)) return 0;
  if (overlap.start == core::Time::zero() && overlap.duration == core::Time::zero()) {
    if (range1) *range1 = r;
    return 1;
  }
  // The overlap begins inside r, so the front survives, and a tail too if the overlap ends before
  // r does: 2-6 cut by 3-4 leaves 2-3 and 4-6.
  if (overlap.start > r.start) {
    if (range1) *range1 = core::TimeRange::make(r.start, overlap.start - r.start);
    if (overlap.end() < r.end()) {
      if (range2) *range2 = core::TimeRange::make(overlap.end(), r.end() - overlap.end());
      return 2;
    }
    return 1;
  }
  // The overlap begins where r does without covering it, so only the tail is left: 2-6 cut by 0-3
  // leaves 3-6.
  if (range1) *range1 = core::TimeRange::make(overlap.end(), r.end() - overlap.end());
  return 1;
}

// Replays the recorded ranges in order, and an eraser cuts whatever effects the list holds so far,
// whatever their category.
std::vector<CalculatedAIEffect> SNVLDataController::getCalculatedAIEffectsInformation() {
  std::vector<CalculatedAIEffect> list;
  int64_t tapIndex = 0;
  for (const auto& range : dataCntl->getAIFilterTimeRanges()) {
    if (range.effect != 0) {
      // Only effects take a tap index. An effect that is erased later leaves a gap in the numbers,
      // and both halves of a split share one.
      list.push_back({range.start, range.end, range.effect, range.category, tapIndex++});
      continue;
    }
    // An eraser cuts itself out of the ranges recorded before it.
    core::TimeRange eraser = core::TimeRange::make(range.start, range.end - range.start);
    std::vector<CalculatedAIEffect> cut;
    for (const auto& entry : list) {
      // Both pieces start out invalid for each entry, so what splitRange does not write is dropped
      // by isUsablePiece; a fully covered entry vanishes this way and the returned count is not
      // needed.
      core::TimeRange piece1 = core::TimeRange::invalid(), piece2 = core::TimeRange::invalid();
      splitRange(core::TimeRange::make(entry.startTime, entry.endTime - entry.startTime), eraser, &piece1, &piece2);
      for (const auto& piece : {piece1, piece2}) {
        if (!isUsablePiece(piece)) continue;
        cut.push_back({piece.start, piece.start + piece.duration, entry.filter, entry.category, entry.tapIndex});
      }
    }
    list = std::move(cut);
  }
  return list;
}

// Gives the file name alone, without its folder, or nothing when no mask video is set.
std::optional<std::string> SNVLDataController::getMaskUrl() {
  auto url = dataCntl->getHUmanMaskVideoUrl();
  if (!url) return std::nullopt;
  return url->lastPathComponent();
}

}  // namespace sonvelle

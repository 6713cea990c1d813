/*
 * Converts places on the reel, in points, into track start times, row layout, loop pattern sizes
 * and label texts, and moves a dragged row. The free functions keep no state between calls;
 * RowDrag alone carries its place and two latches from one callback to the next. Conversions from
 * points to seconds go through reel::seekTime, which answers 0 for a reel without length.
 */
#include "app/editor/music_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/editor/reel_geometry.h"

namespace sonvelle::music_rows {

namespace {
constexpr int32_t kTimescale = 30;
constexpr double kSnapBand = 10;
constexpr double kTimeLabelSlack = 2;
}  // namespace

std::string nameWithoutMp3(const std::string& name) {
  static const std::string kExt = ".mp3";
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    // Near the end of the name compare sees fewer characters than the extension has, so it reports
    // a difference and never reads past the end.
    if (name.compare(i, kExt.size(), kExt) == 0) {
      i += kExt.size();
    } else {
      out.push_back(name[i]);
      ++i;
    }
  }
  return out;
}

bool isBlankNameOfMusic(const std::string& text) { return text == " "; }

std::string libraryTitle(const std::vector<std::string>& titles) {
  bool usable = false;
  // A blank clears the flag and a later non-empty title sets it again, so the order of the titles
  // matters. With no titles it stays false and back() is not reached.
  for (const auto& t : titles) usable = (usable || !t.empty()) && !isBlankNameOfMusic(t);
  return usable ? titles.back() : "Unknown";
}

StartTimes startTimesForPosition(double x, double durationSeconds, double length) {
  // A track left of the clip starts at zero and loses its hidden part instead: x = -24 at 12 pt a
  // second skips 2 s.
  if (x < 0)
    return {core::Time::zero(), core::Time::makeWithSeconds(reel::seekTime(-x, durationSeconds, length), kTimescale)};
  return {core::Time::makeWithSeconds(reel::seekTime(x, durationSeconds, length), kTimescale),
          core::Time::make(0, kTimescale)};
}

std::optional<double> pulledBackPosition(double x, double length, double minDistance) {
  // One already at L - m is not moved again (nothing to rebuild for it).
  const double latest = length - minDistance;
  if (x > latest) return latest;
  return std::nullopt;
}

double rowY(long index) { return kFirstRowY + kRowPitch * static_cast<double>(index); }
double contentHeight(long rows) { return rowY(rows); }

double newRowContainerWidth(double waveLength) { return std::max(waveLength, 100.0) + 2 * kRowGrabMargin; }
double rebuiltRowContainerWidth(double waveLength) {
  // A wave of exactly 100 pt still gets the extra 50, so the container is narrower again just
  // above that length.
  return waveLength + (waveLength <= 100 ? 50 : 0) + 2 * kRowGrabMargin;
}

double loopIconX(double waveLength) {
  // On a short wave the icon sits 5 pt past the wave's end, otherwise 30 pt before it.
  return waveLength < 50 ? kRowGrabMargin + waveLength + 5 : kRowGrabMargin + waveLength - 30;
}

double loopPatternStart(double x, double waveLength) {
  const double e = x + waveLength;
  return e > 0 ? e : 0;
}

double loopPatternWidth(double length, double patternStart, double tile) {
  const double rest = length - patternStart;
  const long tileWhole = static_cast<long>(std::trunc(tile));
  // The tile is cut to whole points for the remainder below, so a tile under 1 pt must leave here
  // or it would divide by zero.
  if (tileWhole <= 0 || !std::isfinite(rest)) return 0;
  // Only whole points enter the remainder, so a fraction in the rest stays in the width: 84.5 with
  // tile 30 gives 60.5.
  const double width = rest - static_cast<double>(static_cast<long>(std::trunc(rest)) % tileWhole);
  return width < tile ? 0 : width;
}

double settledPosition(double x, double waveLength, double minDistance) {
  return x + waveLength <= minDistance ? minDistance - waveLength : x;
}

std::string rowTimeText(double x, double offset, double waveLength, double durationSeconds, double length) {
  if (x >= offset) return reel::timeFormatted(reel::seekTime(0, durationSeconds, length));
  const double into = offset - x;
  if (into < waveLength + kTimeLabelSlack) return reel::timeFormatted(reel::seekTime(into, durationSeconds, length));
  return "";
}

void RowDrag::step(double translation, bool moving, double length, double minDistance, double playhead) {
  if (moving) {
    flPositionX += translation;
    // A step over a limit is refused whole, not clamped: with a limit of 108, moving 10 from 100
    // leaves the start at 100.
    if (flPositionX + minDistance > length) flPositionX -= translation;  // at least a second of clip after the start
    if (flPositionX + flDuration <= minDistance) flPositionX -= translation;  // the end more than a second in
  }
  // The latch lets a snapped row be dragged away again: after a snap it must go more than 10 pt
  // off before it can snap once more. At exactly 10 pt it neither arms nor snaps.
  if (std::fabs(flPositionX) > kSnapBand) boolJumpAudioView = true;
  if (boolJumpAudioView && std::fabs(flPositionX) < kSnapBand) {
    flPositionX = 0;
    boolJumpAudioView = false;
  }
  // This sees the place left by the snap above, so when both points are within reach and this
  // latch is armed, the playhead wins.
  if (std::fabs(flPositionX - playhead) > kSnapBand) boolJumpAudioViewToContent = true;
  if (boolJumpAudioViewToContent && std::fabs(flPositionX - playhead) < kSnapBand) {
    flPositionX = playhead;
    boolJumpAudioViewToContent = false;
  }
}

std::string minutesSeconds(double seconds) {
  // Converting NaN or infinity to an integer is undefined, so those become 0 first.
  const long whole = std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace sonvelle::music_rows

/*
 * Does the arithmetic behind the trimmer: time labels, slow-motion time mapping and handle
 * positions. SlowMoMapping splits a timeline at its start and at start plus length: times before
 * the section pass through, times inside are scaled by the divisor, and times after are shifted by
 * the stretched length. TrimGeometry needs layout() first, since the drags and conversions read
 * the strip position, width and duration it stores. Its handles are in points and become seconds
 * only when asked for.
 */
#include "app/clip-editor/trim_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "reelforge/model/rf_utils.h"

namespace sonvelle {

std::string trimTimeText(core::Time time, bool* hours) {
  double seconds = time.seconds();
  // The finite check comes before the cast, because converting NaN or infinity to an integer is
  // undefined; such a time reads 00:00.
  int64_t n = std::isfinite(seconds) ? static_cast<int64_t>(seconds) : 0;
  int64_t h = n / 3600, m = n % 3600 / 60, s = n % 60;
  if (hours) *hours = h > 0;
  if (h > 0) return fmt::format("{:02}:{:02}:{:02}", h, m, s);
  return fmt::format("{:02}:{:02}", m, s);
}

core::Time SlowMoMapping::scaledToSlowMo(core::Time t, core::Time d) {
  // value * d.timescale over timescale * d.value; the helper logs an overflowing timescale and
  // reduces the fraction instead of wrapping.
  return reelforge::RFUtils::getCMTimeWithDividend(t, d);
}

core::Time SlowMoMapping::scaledToOriginal(core::Time t, core::Time d) {
  // With d = 1/4, 1200/600 (2 s) becomes 300/600 (0.5 s): the value is divided by 4 and the
  // timescale by 1.
  int64_t value = d.timescale == 0 ? 0 : t.value / d.timescale;
  int64_t timescale = d.value == 0 ? 0 : t.timescale / d.value;
  if (timescale > std::numeric_limits<int32_t>::max()) {
    core::log("CMTime become invalid in this step!!!");
    return core::Time::invalid();
  }
  return core::Time::make(value, static_cast<int32_t>(timescale));
}

core::Time SlowMoMapping::sourceToSlowed(core::Time t) const {
  core::Time end = start + length;
  if (t <= start) return t;
  if (t <= end) return start + scaledToSlowMo(t - start, divisor);
  // With S 2 s, D 1 s and d 1/4, source 4.5 s lies 1.5 s past the section and lands at 2 + 4 + 1.5
  // = 7.5 s.
  return start + scaledToSlowMo(length, divisor) + (t - end);
}

core::Time SlowMoMapping::slowedToSource(core::Time t, int32_t timescale) const {
  core::Time slowedEnd = start + scaledToSlowMo(length, divisor);
  core::Time source;
  if (t <= start) {
    source = t;
  } else if (t <= slowedEnd) {
    source = start + scaledToOriginal(t - start, divisor);
  } else {
    source = start + length + (t - slowedEnd);
  }
  return core::Time::makeWithSeconds(source.seconds(), timescale);
}

core::Time SlowMoMapping::slowedDuration(core::Time duration) const {
  return start + (duration - (start + length)) + scaledToSlowMo(length, divisor);
}

bool SlowMoMapping::of(const reelforge::VideoProperty& clip, SlowMoMapping* mapping) {
  if (clip.mediaPropertyType != 2) return false;
  auto slow = dynamic_cast<const reelforge::SlowMoVideoProperty*>(&clip);
  if (!slow) return false;
  *mapping = {slow->timeSlowMoRangeActual.start, slow->timeSlowMoRangeActual.duration, slow->timeSlowMoRangeDivisor};
  return true;
}

double trimmableDuration(const reelforge::VideoProperty& clip) {
  if (!clip.avVideoAsset) return 0;
  core::Time duration = clip.avVideoAsset->duration();
  SlowMoMapping mapping;
  if (SlowMoMapping::of(clip, &mapping)) return mapping.slowedDuration(duration).seconds();
  return duration.seconds();
}

void TrimGeometry::layout(double stripX, double stripWidth, double seconds) {
  bound = stripWidth;
  balance = stripX;
  duration = seconds;
  // A 300 point strip for 10 s gives 30 points a second and a minGap of 90; left and right are not
  // touched here, so the caller places them.
  float perSecond = static_cast<float>(bound / duration);
  minGap = static_cast<float>(perSecond * 3.0f);
}

void TrimGeometry::dragLeft(double dx) {
  double before = left;
  left = std::max(left + dx, balance);
  // Taking the move back, not subtracting dx, so a clamped handle never leaves the strip.
  if (minGap >= right - left) left = before;
}

void TrimGeometry::dragRight(double dx) {
  double before = right;
  right = std::min(right + dx, maxBound());
  if (minGap >= right - left) right = before;
}

double TrimGeometry::startSeconds() const { return std::max(0.0, secondsAt(left - balance)); }

double TrimGeometry::endSeconds() const { return secondsAt(right - balance); }

double TrimGeometry::markerX(double seconds) const {
  double x = balance + seconds * bound / duration;
  // std::clamp needs its lower bound first, hence the ordering by min and max.
  return std::clamp(x, std::min(left, right), std::max(left, right));
}

}  // namespace sonvelle

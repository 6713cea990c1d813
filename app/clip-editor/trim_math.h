#pragma once

#include <cstdint>
#include <string>

#include "platform/core/time.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

// Clips of this length or shorter cannot be trimmed; trim handles stay more than this apart.
inline constexpr double kMinimumTrimSeconds = 3.0;

// "mm:ss", or "hh:mm:ss" from an hour on, of the whole seconds (truncated); `hours` tells which.
std::string trimTimeText(core::Time time, bool* hours = nullptr);

// The slowed section of a slow-motion clip, in source time: start S, length D, rate d (1/4 slows
// four times). Maps times between the source and the slowed timeline.
struct SlowMoMapping {
  core::Time start;    // S
  core::Time length;   // D
  core::Time divisor;  // d

  // x / d (the time stretched); logs when the timescale overflows and keeps the value close.
  static core::Time scaledToSlowMo(core::Time t, core::Time d);
  // x * d with both parts divided in integers, truncating; a zero divisor part gives 0.
  static core::Time scaledToOriginal(core::Time t, core::Time d);
  core::Time sourceToSlowed(core::Time t) const;
  // Re-made from its seconds at `timescale`.
  core::Time slowedToSource(core::Time t, int32_t timescale) const;
  // The slowed timeline's length for a source of `duration`.
  core::Time slowedDuration(core::Time duration) const;

  // The mapping of a slow-motion record (mediaPropertyType 2); false for other clips.
  static bool of(const reelforge::VideoProperty& clip, SlowMoMapping* mapping);
};

// Seconds on the timeline the trimmer works on: the asset's own, or the slowed one.
double trimmableDuration(const reelforge::VideoProperty& clip);

// Handle positions of the trimmer strip in points: the strip starts at `balance` and is
// `bound` wide; handles stay more than `minGap` (3 s of strip, in single precision) apart.
struct TrimGeometry {
  double balance = 0;   // flTrimBalance
  double bound = 0;     // flTotalBound
  double duration = 0;  // flTotalDuration
  double minGap = 0;    // flMinGap
  double left = 0;      // flLeftPosition
  double right = 0;     // flRightPosition

  void layout(double stripX, double stripWidth, double seconds);
  double maxBound() const { return balance + bound; }
  // A drag by dx: clamped to the strip, refused when the handles would come too close.
  void dragLeft(double dx);
  void dragRight(double dx);
  double secondsAt(double offset) const { return duration / bound * offset; }
  double startSeconds() const;  // of the left handle, from the picked start
  double endSeconds() const;
  // x of a playing time (seconds from the picked start), held between the handles.
  double markerX(double seconds) const;
};

}  // namespace sonvelle

#pragma once

#include <cstdint>
#include <string>

#include "platform/core/geometry.h"
#include "platform/core/time.h"

namespace sonvelle::reel {

// The reel's length and thumbnail count for one clip of duration d seconds.
struct Length {
  double length = 25;      // L, points: 12 per second, at least 25
  int64_t imageCount = 1;  // n, at least 1
  double picsWidth() const { return length / static_cast<double>(imageCount); }
};

// Orientation comes from the clip's natural size under its preferred transform.
Length thumbnailLength(double durationSeconds, core::Size displaySize);

// Offset x in points -> seconds, d * x / L. A zero length gives 0, never NaN.
double seekTime(double offsetX, double durationSeconds, double length);

// Points per second (L / d); 0 for a zero duration.
double minimumDistance(double length, double durationSeconds);

// A manual seek: never past d - 0.1; when clamped, the time is also the last possible seek.
struct ManualSeek {
  core::Time time;          // at timescale 30
  bool reachedEnd = false;  // time is the new last possible seek
};
ManualSeek manualSeek(double seconds, double durationSeconds);

// "mm:ss", or "hh:mm:ss" from one hour on. Negative and non-finite values count as 0.
std::string timeFormatted(double seconds);

// Scroll direction of an offset against the drag's initial offset: 1 both axes moved, 2 left,
// 3 right, 4 up, 5 down, 0 none. The axis: 6 horizontal, 7 vertical, 0 otherwise.
int scrollDirection(core::Point offset, core::Point initial);
int scrollDirectionAxis(int direction);

// A diagonal (or still) move is locked to its larger component relative to the initial offset.
core::Point lockedOffset(core::Point offset, core::Point initial);

// A pan begins only when it is more horizontal than vertical.
bool panShouldBegin(core::Point velocity);

// Start of thumbnail i in the clip's time, in seconds from timeStart.
double thumbnailTime(int64_t index, int64_t count, double durationSeconds);

}  // namespace sonvelle::reel

/*
 * Maps between seconds of a clip and points on its reel, and decides thumbnail count, seek limits,
 * time texts and how a drag is held to one axis. The functions are pure, and a length from
 * thumbnailLength is what seekTime and minimumDistance expect along with the same duration.
 * Non-finite results are turned into 0 before they reach a time or a text.
 */
#include "app/editor/reel_geometry.h"

#include <cmath>
#include <cstdio>

namespace sonvelle::reel {

namespace {
constexpr double kPointsPerSecond = 12;
constexpr double kMinimumLength = 25;
constexpr double kEndMargin = 0.1;
constexpr int32_t kSeekTimescale = 30;

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }
}  // namespace

Length thumbnailLength(double durationSeconds, core::Size displaySize) {
  const double d = std::max(0.0, finiteOrZero(durationSeconds));
  // A rotating transform can make a side negative, so only magnitudes decide the orientation.
  const double w = std::abs(displaySize.width), h = std::abs(displaySize.height);
  int64_t n;
  if (h > w) {
    n = static_cast<int64_t>(d / 1.75);
    // From ten pictures on, a portrait clip gets a third fewer: 21 s gives 12, then 8.
    if (n >= 10) n = static_cast<int64_t>(static_cast<double>(n) / 1.5);
  } else if (h == w) {
    n = static_cast<int64_t>(d / 2.75);
  } else {
    n = static_cast<int64_t>(d * 0.25);
  }
  Length out;
  out.imageCount = n <= 1 ? 1 : n;
  out.length = d * kPointsPerSecond;
  // Short clips are stretched, so their scale is not 12 pt a second: 2 s would be 24 pt, becomes
  // 25, and runs at 12.5.
  if (out.length <= kMinimumLength) {
    out.length = kMinimumLength;
    out.imageCount = 1;
  }
  return out;
}

double seekTime(double offsetX, double durationSeconds, double length) {
  if (length <= 0) return 0;
  return finiteOrZero(durationSeconds * offsetX / length);
}

double minimumDistance(double length, double durationSeconds) {
  return durationSeconds > 0 ? length / durationSeconds : 0;
}

ManualSeek manualSeek(double seconds, double durationSeconds) {
  const double limit = durationSeconds - kEndMargin;
  ManualSeek out;
  double s = finiteOrZero(seconds);
  // For a 10 s clip, 9.9 and anything later become 9.9 and report the end.
  if (s >= limit) {
    s = limit;
    out.reachedEnd = true;
  }
  out.time = core::Time::makeWithSeconds(s, kSeekTimescale);
  return out;
}

std::string timeFormatted(double seconds) {
  const double x = finiteOrZero(seconds);
  const int64_t s = x > 0 ? static_cast<int64_t>(x) : 0;
  const int64_t m = s / 60;
  char buf[32];
  if (m < 60)
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(m), static_cast<long long>(s % 60));
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(m / 60),
                  static_cast<long long>(m % 60), static_cast<long long>(s % 60));
  return buf;
}

int scrollDirection(core::Point o, core::Point i) {
  // Both axes are tested first, so the codes below mean a move along one axis alone.
  if (o.x != i.x && o.y != i.y) return 1;
  if (i.x > o.x) return 2;
  if (i.x < o.x) return 3;
  if (i.y > o.y) return 4;
  if (i.y < o.y) return 5;
  return 0;
}

int scrollDirectionAxis(int direction) {
  if (direction == 2 || direction == 3) return 6;
  if (direction == 4 || direction == 5) return 7;
  return 0;
}

core::Point lockedOffset(core::Point o, core::Point i) {
  if (scrollDirectionAxis(scrollDirection(o, i)) != 0) return o;
  // The smaller component goes back to its initial value: from (0, 0), an offset of (30, 10)
  // becomes (30, 0). A tie keeps the vertical part.
  if (std::abs(o.x - i.x) > std::abs(o.y - i.y)) return {o.x, i.y};
  return {i.x, o.y};
}

// The comparison is strict, so an exact diagonal or a zero velocity does not begin a pan.
bool panShouldBegin(core::Point v) { return std::abs(v.y) < std::abs(v.x); }

double thumbnailTime(int64_t index, int64_t count, double durationSeconds) {
  if (count <= 0) return 0;
  // Four pictures over 10 s start at 0, 2.5, 5 and 7.5 s.
  return finiteOrZero(durationSeconds * static_cast<double>(index) / static_cast<double>(count));
}

}  // namespace sonvelle::reel

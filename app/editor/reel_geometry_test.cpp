/*
 * Checks the arithmetic behind the editor's thumbnail reel with plain numbers and points, so no
 * view has to exist. In these cases the strip grows by 12 points per second above a floor of 25.
 * The seek cases reuse the table's 20-second, 240-point strip.
 */
#include "app/editor/reel_geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace sonvelle::reel {
namespace {

constexpr core::Size kPortrait{1080, 1920}, kLandscape{1920, 1080}, kSquare{1080, 1080};

TEST(ReelLength, LengthAndCountTable) {
  struct Case {
    double d;
    core::Size size;
    double length;
    int64_t count;
  } cases[] = {
      {2, kPortrait, 25, 1},         // 24 pt rounds up to the minimum with one thumbnail
      {3, kLandscape, 36, 1},        //
      {20, kPortrait, 240, 7},       // 11 is 10 or more: 11 / 1.5
      {17, kPortrait, 204, 9},       // 9 stays under 10
      {20, kLandscape, 240, 5},      //
      {20, kSquare, 240, 7},         //
      {0, kSquare, 25, 1},           //
      {60, {-1080, 1920}, 720, 22},  // a rotated track's negative width counts by its size
  };
  for (const auto& c : cases) {
    const auto l = thumbnailLength(c.d, c.size);
    EXPECT_DOUBLE_EQ(l.length, c.length) << c.d;
    EXPECT_EQ(l.imageCount, c.count) << c.d;
  }
}

TEST(ReelLength, ZeroOrBrokenDurationNeverGivesNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything, so a guard written only as d <= 0 would let it through.
  for (double d : {0.0, -1.0, nan}) {
    const auto l = thumbnailLength(d, kSquare);
    EXPECT_EQ(l.length, 25);
    EXPECT_EQ(l.imageCount, 1);
    EXPECT_FALSE(std::isnan(seekTime(10, d, l.length)));
    EXPECT_EQ(minimumDistance(l.length, d), 0);
  }
  // A strip without length leaves nothing to divide by, so the time falls back to 0.
  EXPECT_EQ(seekTime(10, 5, 0), 0);
}

TEST(ReelSeek, OffsetMapsToTimeAndEndIsClampedAtTimescale30) {
  EXPECT_DOUBLE_EQ(seekTime(120, 20, 240), 10);
  EXPECT_DOUBLE_EQ(seekTime(0, 20, 240), 0);

  auto mid = manualSeek(10, 20);
  EXPECT_FALSE(mid.reachedEnd);
  EXPECT_EQ(mid.time.value, 300);

  // The strip's far edge maps to the full 20 s, which manualSeek pulls back: 597 / 30 = 19.9.
  auto end = manualSeek(seekTime(240, 20, 240), 20);
  EXPECT_TRUE(end.reachedEnd);
  EXPECT_EQ(end.time.timescale, 30);
  EXPECT_EQ(end.time.value, 597);  // 19.9 s
}

TEST(ReelScroll, DirectionAxisAndDiagonalLock) {
  const core::Point init{100, 40};
  struct Case {
    core::Point offset;
    // Against init, 2 and 3 mean a smaller or larger x and share axis 6; 4 and 5 mean the same for
    // y with axis 7.
    int direction, axis;
    core::Point locked;
  } cases[] = {
      {{130, 50}, 1, 0, {130, 40}},  // diagonal, x dominant
      {{105, 10}, 1, 0, {100, 10}},  // diagonal, y dominant
      {{80, 40}, 2, 6, {80, 40}},    //
      {{120, 40}, 3, 6, {120, 40}},  //
      {{100, 20}, 4, 7, {100, 20}},  //
      {{100, 60}, 5, 7, {100, 60}},  //
      {{100, 40}, 0, 0, {100, 40}},  // still
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scrollDirection(c.offset, init), c.direction);
    EXPECT_EQ(scrollDirectionAxis(c.direction), c.axis);
    EXPECT_EQ(lockedOffset(c.offset, init), c.locked);
  }
  EXPECT_TRUE(panShouldBegin({10, 3}));
  EXPECT_FALSE(panShouldBegin({3, 10}));
  // Equal magnitudes begin no pan; a signed comparison would let 5 beat -5.
  EXPECT_FALSE(panShouldBegin({5, -5}));
}

TEST(ReelTimeText, TwoAndThreeFieldForms) {
  struct Case {
    double s;
    const char* text;
  } cases[] = {{59.9, "00:59"},
               {61, "01:01"},
               {3599.99, "59:59"},
               {3600, "01:00:00"},
               {3725, "01:02:05"},
               {-3, "00:00"},
               {std::numeric_limits<double>::quiet_NaN(), "00:00"}};
  // Fractions are dropped, not rounded, so 3599.99 stays short of the hour form.
  for (const auto& c : cases) EXPECT_EQ(timeFormatted(c.s), c.text) << c.s;
}

TEST(ReelThumbnails, TimesSpreadOverTheDuration) {
  EXPECT_DOUBLE_EQ(thumbnailTime(0, 5, 20), 0);
  // 4 * 20 / 5 = 16: the last of five thumbnails stands before the clip's end.
  EXPECT_DOUBLE_EQ(thumbnailTime(4, 5, 20), 16);
  EXPECT_EQ(thumbnailTime(1, 0, 20), 0);
}

}  // namespace
}  // namespace sonvelle::reel

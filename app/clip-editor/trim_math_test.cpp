#include "app/clip-editor/trim_math.h"

#include <gtest/gtest.h>

namespace sonvelle {
namespace {

core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }

TEST(TrimMath, TimeTexts) {
  struct Case {
    double seconds;
    const char* text;
    bool hours;
  } cases[] = {{0, "00:00", false},      {59.99, "00:59", false},  {65, "01:05", false},
               {3599.5, "59:59", false}, {3605, "01:00:05", true}, {-0.5, "00:00", false}};
  for (const auto& c : cases) {
    bool hours = !c.hours;
    EXPECT_EQ(trimTimeText(sec(c.seconds), &hours), c.text) << c.seconds;
    EXPECT_EQ(hours, c.hours) << c.seconds;
  }
  EXPECT_EQ(trimTimeText(core::Time::invalid()), "00:00");
}

TEST(TrimMath, SlowMotionMapsBothWaysAndScalesBackTruncating) {
  // S 2 s, D 1 s slowed four times: 2 + 4 + the tail.
  SlowMoMapping slow{sec(2), sec(1), core::Time::make(1, 4)};
  EXPECT_DOUBLE_EQ(slow.slowedDuration(sec(10)).seconds(), 13.0);
  struct Case {
    double source, slowed;
  } cases[] = {{1, 1}, {2, 2}, {2.5, 4}, {2.75, 5}, {3, 6}, {4.5, 7.5}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(slow.sourceToSlowed(sec(c.source)).seconds(), c.slowed) << c.source;
    EXPECT_DOUBLE_EQ(slow.slowedToSource(sec(c.slowed), 600).seconds(), c.source) << c.slowed;
  }
  // Scaling back divides value and timescale in integers: 7/600 s over 4 truncates to 1/600.
  EXPECT_EQ(SlowMoMapping::scaledToOriginal(core::Time::make(7, 600), core::Time::make(1, 4)).value, 1);
  EXPECT_FALSE(SlowMoMapping::scaledToOriginal(core::Time::make(7, 600), core::Time::make(0, 4)).isValid());
  EXPECT_EQ(SlowMoMapping::scaledToOriginal(core::Time::make(7, 600), core::Time::make(1, 0)).value, 0);
  // An overflowing timescale is reduced rather than wrapped.
  auto big = SlowMoMapping::scaledToSlowMo(core::Time::make(3 * 1000000000LL, 1000000000), core::Time::make(3, 4));
  EXPECT_NEAR(big.seconds(), 4.0, 1e-6);
}

TEST(TrimMath, HandlesStayMoreThanThreeSecondsOfStripApart) {
  struct Case {
    double seconds;
    double drag;        // the left handle dragged right by this much of the strip
    double startAfter;  // seconds of the left handle afterwards
  } cases[] = {
      {3.1, 0.5, 0.0},     // half the strip would leave less than 3 s: taken back
      {3.1, 0.03, 0.093},  // 0.093 s leaves 3.007 s: allowed
      {10, 0.5, 5.0},      // room enough
      {10, -0.5, 0.0},     // past the start: stops there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    TrimGeometry g;
    g.layout(20, 300, c.seconds);
    g.left = g.balance;
    g.right = g.maxBound();
    g.dragLeft(c.drag * 300);
    EXPECT_NEAR(g.startSeconds(), c.startAfter, 1e-9);
    EXPECT_GE(g.left, g.balance);
    EXPECT_GT(g.right - g.left, g.minGap);
  }
  TrimGeometry g;
  g.layout(20, 300, 10);
  g.left = 20 + 90;  // 3 s
  g.right = 20 + 300;
  g.dragRight(50);  // past the end: stays at the end
  EXPECT_DOUBLE_EQ(g.right, 320);
  g.dragRight(-200);  // would leave 1 s: taken back
  EXPECT_DOUBLE_EQ(g.right, 320);
  g.dragRight(-100);
  EXPECT_NEAR(g.endSeconds(), 20.0 / 3 * 1, 1e-9);
  EXPECT_DOUBLE_EQ(g.markerX(0), g.left);  // held between the handles
  EXPECT_DOUBLE_EQ(g.markerX(9), g.right);
  EXPECT_DOUBLE_EQ(g.markerX(5), 170);
}

}  // namespace
}  // namespace sonvelle

/*
 * Checks the progress ring in two ways: by its reported values while the test clock is advanced,
 * and by the pixels of a rendered window.
 */
#include "platform/ui/round_progress_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/test_support.h"

namespace ui {
namespace {

using testing::UITest;

class RoundProgress : public UITest {};

TEST_F(RoundProgress, ClampsAndAnimatesOnlyWhenAsked) {
  auto ring = std::make_shared<RoundProgressView>(core::Rect::make(0, 0, 100, 100));
  struct Case {
    double in, out;
  };
  // Both infinity and NaN give 0, while a finite 1.7 is clamped to 1.
  for (auto c : {Case{0.376, 0.376}, Case{-0.5, 0}, Case{1.7, 1}, Case{NAN, 0}, Case{INFINITY, 0}}) {
    ring->setProgress(c.in, false);
    EXPECT_DOUBLE_EQ(ring->progress(), c.out) << c.in;
    EXPECT_DOUBLE_EQ(ring->presentedProgress(), c.out) << c.in;
  }
  ring->setProgress(1.0, true);
  EXPECT_DOUBLE_EQ(ring->progress(), 1.0);
  // Halfway through, the stored value is already 1 while the shown one is still moving.
  advance(RoundProgressView::kAnimationDuration / 2);
  double mid = ring->presentedProgress();
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1);
  // Brings the total to 1.5 durations, safely past the end.
  advance(RoundProgressView::kAnimationDuration);
  EXPECT_DOUBLE_EQ(ring->presentedProgress(), 1.0);
}

TEST_F(RoundProgress, DrawsTrackAndArcInTheirColours) {
  auto root = std::make_shared<ViewController>();
  makeWindow(root);
  root->view()->setBackgroundColor(Color::whiteColor());
  // Centre is (150, 150) and, with line width 10, the radius is (100 - 10) / 2 = 45, which the
  // sample points below use.
  auto ring = std::make_shared<RoundProgressView>(core::Rect::make(100, 100, 100, 100));
  ring->setTrackColor(Color(0, 0, 1, 1));
  ring->setProgressTintColor(Color(1, 0, 0, 1));
  ring->setLineWidth(10);
  ring->setProgress(0.25, false);
  root->view()->addSubview(ring);
  window->layoutIfNeeded();
  auto image = window->renderImage(1);
  ASSERT_TRUE(image);
  // Rendered at scale 1, so points and pixels coincide.
  auto rgbAt = [&](double x, double y) { return image->pixel(int(x), int(y)); };
  // The first quarter (12 to 3 o'clock) is the tint, the rest the track; the centre is empty.
  EXPECT_GT(rgbAt(150 + 45 * std::sin(0.4), 150 - 45 * std::cos(0.4)).red, 0.9);
  // 9 o'clock here and 6 o'clock next, both beyond the quarter arc.
  EXPECT_GT(rgbAt(105, 150).blue, 0.9);
  EXPECT_GT(rgbAt(150, 195).blue, 0.9);
  // Neither ring colour contains green, so a high value means the white background shows through.
  EXPECT_GT(rgbAt(150, 150).green, 0.9);
}

}  // namespace
}  // namespace ui

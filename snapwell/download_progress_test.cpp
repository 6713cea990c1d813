/*
 * Tests the percentage text, the progress ring, the import overlay and the limit banner. The timed
 * cases move through an animation with advance() and read the state between steps, so each
 * expected figure depends on the calls before it. The ring is checked through its presentation
 * value and by drawing it to pixels. The overlay and the banner are first placed in a window's
 * root view and then driven through their public methods.
 */
#include "snapwell/download_progress.h"

#include <gtest/gtest.h>

#include "platform/ui/test_support.h"

namespace snapwell {
namespace {

using ui::testing::near;
using ui::testing::UITest;

class ProgressTest : public UITest {};

// 0.004 is 0.4 percent, so no whole percent is reached and the waiting text stays. 0.05 gives a 5
// padded to two digits.
TEST_F(ProgressTest, PercentText) {
  struct {
    double progress;
    const char* text;
  } cases[] = {{0, "Processing..."}, {0.004, "Processing..."}, {-0.5, "Processing..."}, {0.05, "05 %"}, {0.5, "50 %"},
               {1.0, "100 %"}};
  for (const auto& c : cases) EXPECT_EQ(percentText(c.progress), c.text) << c.progress;
}

TEST_F(ProgressTest, RingAnimatesOnlyUpwardAndClamps) {
  auto ring = std::make_shared<ZWRoundProgressViewPicker>(core::Rect{{0, 0}, {60, 40}});
  ring->setProgress(0.5f);
  EXPECT_TRUE(ring->ring().animationForKey("progressAnimation"));
  advance(0.125);
  // After 0.125 s the ring is halfway from 0 to 0.5, hence 0.25. Another 0.2 s goes past the end,
  // where it must rest on 0.5.
  EXPECT_NEAR(ring->ring().presentationProgress(), 0.25, 0.01);
  advance(0.2);
  EXPECT_FLOAT_EQ(ring->ring().presentationProgress(), 0.5f);

  ring->setProgress(0.8f);
  advance(0.125);
  // The second run starts from the 0.5 already shown, so its midpoint is 0.5 + 0.3 / 2 = 0.65; a
  // restart from zero would give 0.4.
  EXPECT_NEAR(ring->ring().presentationProgress(), 0.65, 0.01);
  advance(0.2);
  ring->setProgress(0.5f);  // backwards: at once
  EXPECT_FALSE(ring->ring().animationForKey("progressAnimation"));
  EXPECT_FLOAT_EQ(ring->ring().presentationProgress(), 0.5f);

  // Values out of range are clamped: 7 becomes 1, and -3 becomes a tiny positive number instead of
  // zero.
  ring->setProgress(7.0f, false);
  EXPECT_FLOAT_EQ(ring->progress(), 1.0f);
  ring->setProgress(-3.0f, false);
  EXPECT_FLOAT_EQ(ring->progress(), 0.000001f);
}

// 60 x 40 at a quarter: r = 15, a 1.5-wide outline, a pie of 11.7 from twelve to three o'clock.
TEST_F(ProgressTest, RingPixels) {
  auto ring = std::make_shared<ZWRoundProgressViewPicker>(core::Rect{{0, 0}, {60, 40}});
  ui::Color tint{1, 0, 0, 1};
  ring->setTintColor(tint);
  ring->setStartAngle(1.0f);  // ignored: the pie always starts at the top
  ring->setProgress(0.25f, false);
  auto image = ui::renderImage({60, 40}, false, 1, [&](cairo_t* cr) { ring->layer()->renderInOwnSpace(cr); });
  ui::Color clear{0, 0, 0, 0};
  // The centre is (30, 20). Pixel (34, 14) lies about 7 from it, well inside the pie, while (30,
  // 1) lies about 18.5 away, beyond the radius of 15.
  struct {
    int x, y;
    bool painted;
  } probes[] = {
      {34, 14, true},   // inside the pie, upper right
      {25, 14, false},  // upper left: not reached yet
      {34, 24, false},  // lower right: not reached yet
      {40, 18, true},   // just above three o'clock
      {40, 21, false},  // just below it
      {30, 5, true},    // outline at the top
      {44, 20, true},   // outline at the right
      {30, 1, false},   // outside the circle
      {21, 20, false},  // between pie and outline on the left
  };
  for (const auto& p : probes)
    EXPECT_TRUE(near(image->pixel(p.x, p.y), p.painted ? tint : clear, 0.3)) << p.x << "," << p.y;
  // 4.712389 is three halves of pi, which is twelve o'clock when y grows downwards.
  EXPECT_FLOAT_EQ(ring->startAngle(), 4.712389f);
}

struct RecordingCancel : MRWDownloadProgressDelegate {
  void cancelDownload() override { ++cancels; }
  int cancels = 0;
};

TEST_F(ProgressTest, OverlayTextsCancelAndScreenLock) {
  makeWindow(std::make_shared<ui::ViewController>());
  auto parent = window->rootViewController()->view();
  auto overlay = MRWDownloadProgress::initWithParentView(*parent);
  EXPECT_EQ(parent->subviews().back(), overlay);
  EXPECT_EQ(overlay->frame(), parent->frame());
  // The overlay keeps only a weak reference to its delegate, so this local pointer must live until
  // the cancel below.
  auto delegate = std::make_shared<RecordingCancel>();
  overlay->customDelegate = delegate;

  overlay->updateCompletionCount(3, 7);
  EXPECT_EQ(overlay->lblCompletionCount->text(), "3/7");
  overlay->setProgress(0.05);
  EXPECT_EQ(overlay->lblDownloadProgress->text(), "05 %");

  // Showing the button also switches both headers to the iCloud wording. One press must reach the
  // delegate once, hide the button and bring back the library wording.
  overlay->showCancelBtn();
  EXPECT_FALSE(overlay->btnCancel->isHidden());
  EXPECT_EQ(overlay->lblHeader1->text(), "DOWNLOADING");
  EXPECT_EQ(overlay->lblHeader2->text(), "from iCloud");
  overlay->btnCancel->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  EXPECT_EQ(delegate->cancels, 1);
  EXPECT_TRUE(overlay->btnCancel->isHidden());
  EXPECT_EQ(overlay->lblHeader1->text(), "Importing");
  EXPECT_EQ(overlay->lblHeader2->text(), "from library");

  auto& app = ui::Application::shared();
  overlay->showDownloadProgressView(true);
  EXPECT_FALSE(overlay->isHidden());
  EXPECT_TRUE(app.isIdleTimerDisabled());
  overlay->showDownloadProgressView(false);
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_FALSE(app.isIdleTimerDisabled());
  overlay->setHidden(false);  // unhiding directly leaves the screen lock alone
  EXPECT_FALSE(app.isIdleTimerDisabled());
}

}  // namespace
}  // namespace snapwell

#include "snapwell/limit_banner.h"

namespace snapwell {
namespace {

class BannerTest : public ui::testing::UITest {};

// One showing lasts 3 s: 0.5 s in, 2 s at rest and 0.5 s out.
TEST_F(BannerTest, SlidesInStaysTwoSecondsRestartsAndSlidesOut) {
  makeWindow(std::make_shared<ui::ViewController>());
  auto banner = std::make_shared<LimitBanner>(core::Rect{{0, 0}, {375, 60}});
  window->rootViewController()->view()->addSubview(banner);
  banner->setLimit(3);
  EXPECT_TRUE(banner->isHidden());
  banner->photosLimitationWarning();
  EXPECT_FALSE(banner->isHidden());
  EXPECT_EQ(banner->lblLimitationWarning->text(), "3 items at a time.");
  advance(0.5);
  EXPECT_EQ(banner->frame().origin.y, 0);
  advance(1.5);
  banner->photosLimitationWarning();  // a second warning: the 2 s start again after its slide
  // At 2.4 s the second showing is still at rest, which ends at 2.5 s. The first warning's timer,
  // had it survived, would have started the slide out long before. The next 0.61 s passes the 3.0
  // s mark, so the banner is gone.
  advance(0.5 + 1.9);
  EXPECT_FALSE(banner->isHidden());
  advance(0.1 + 0.5 + 0.01);
  EXPECT_TRUE(banner->isHidden());
  EXPECT_EQ(banner->frame().origin.y, -60);

  banner->setMessage("Video must be at least 1 second.");
  banner->photosLimitationWarning();
  EXPECT_EQ(banner->lblLimitationWarning->text(), "Video must be at least 1 second.");
  advance(3.1);
  EXPECT_TRUE(banner->isHidden());
  EXPECT_EQ(banner->lblLimitationWarning->text(), "3 items at a time.") << "the limit text is back";
}

}  // namespace
}  // namespace snapwell

// The animated image view: frames follow the clock, repeat count, highlight and stop.
#include "platform/ui/image_view.h"

#include "platform/ui/test_support.h"

namespace {

using namespace ui;

class AnimatedImageView : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    for (auto c : {Color::redColor(), Color::greenColor(), Color::blueColor(), Color::whiteColor()})
      frames.push_back(Image::filled(4, 4, c));
  }
  // Which of the frames the view draws now (-1: none of them).
  int shown(const ImageView& view) const {
    auto img = view.displayedImage();
    for (size_t i = 0; i < frames.size(); ++i)
      if (img == frames[i]) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::shared_ptr<Image>> frames;
};

TEST_F(AnimatedImageView, FramesFollowTheClockAndStopShowsTheStillImage) {
  auto still = Image::filled(4, 4, Color::blackColor());
  auto view = std::make_shared<ImageView>(still);
  view->setAnimationImages({frames[0], frames[1], frames[2]});
  view->animationDuration = 0.3;
  view->startAnimating();
  ASSERT_TRUE(view->isAnimating());
  EXPECT_EQ(shown(*view), 0);
  // A table of clock steps and the frame due after each.
  struct Step {
    double dt;
    int frame;
  };
  for (auto [dt, frame] : {Step{0.05, 0}, Step{0.05, 1}, Step{0.1, 2}, Step{0.1, 0}, Step{0.25, 2}}) {
    advance(dt);
    EXPECT_EQ(shown(*view), frame);
  }
  // After a long step the frame is the one the time says (1.05 s: half way into frame 1).
  advance(0.5);
  EXPECT_EQ(shown(*view), 1);
  view->stopAnimating();
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->displayedImage(), still);
  advance(1);
  EXPECT_EQ(view->displayedImage(), still);
}

TEST_F(AnimatedImageView, RepeatCountEndsTheAnimationAndHighlightSwapsFrames) {
  auto view = std::make_shared<ImageView>();
  view->setAnimationImages({frames[0], frames[1]});
  view->setHighlightedAnimationImages({frames[2], frames[3]});
  view->animationDuration = 1.0;
  view->animationRepeatCount = 2;
  view->startAnimating();
  view->setHighlighted(true);
  EXPECT_EQ(shown(*view), 2);
  advance(0.5);
  EXPECT_EQ(shown(*view), 3);
  view->setHighlighted(false);
  EXPECT_EQ(shown(*view), 1);
  advance(1.4);
  EXPECT_TRUE(view->isAnimating());
  advance(0.1);
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->displayedImage(), nullptr);
}

TEST_F(AnimatedImageView, NoFramesNoAnimationAndADroppedViewStopsItsTimer) {
  auto view = std::make_shared<ImageView>();
  view->startAnimating();
  EXPECT_FALSE(view->isAnimating());
  view->setAnimationImages({frames[0], frames[1]});
  view->startAnimating();
  view->setAnimationImages({});
  EXPECT_FALSE(view->isAnimating());

  // Default pace without a duration: 30 frames a second.
  view->setAnimationImages({frames[0], frames[1]});
  view->startAnimating();
  advance(1.0 / 30);
  EXPECT_EQ(shown(*view), 1);
  std::weak_ptr<ImageView> weak = view;
  view.reset();
  advance(1);  // the timer must not reach the freed view
  EXPECT_TRUE(weak.expired());
}

TEST_F(AnimatedImageView, DrawsTheCurrentFrame) {
  auto view = std::make_shared<ImageView>(core::Rect::make(0, 0, 4, 4));
  view->setAnimationImages({frames[0], frames[1]});
  view->animationDuration = 0.2;
  view->startAnimating();
  advance(0.1);
  auto snap = view->snapshotImage(true, 1);
  EXPECT_TRUE(ui::testing::near(snap->pixel(2, 2), Color::greenColor()));
}

}  // namespace

// A paused layer clock holds the frame however long it stays paused; resumed, the animation
// goes on from that frame as if no time had passed.
TEST_F(AnimatedImageView, PausedLayerClockFreezesTheFrameAndResumesWithoutAJump) {
  auto view = std::make_shared<ImageView>();
  view->setAnimationImages({frames[0], frames[1], frames[2], frames[3]});
  view->animationDuration = 0.4;
  view->startAnimating();
  advance(0.15);
  ASSERT_EQ(shown(*view), 1);
  view->layerClock().pause();
  double frozen = view->layerClock().currentTime();
  advance(0.62);
  EXPECT_EQ(shown(*view), 1);
  EXPECT_DOUBLE_EQ(view->layerClock().currentTime(), frozen);
  view->layerClock().resume();
  EXPECT_NEAR(view->layerClock().currentTime(), frozen, 1e-9);
  // Redraw ticks every 0.1 s of media time (0.8, 0.9): layer times 0.18 and 0.28.
  advance(0.05);
  EXPECT_EQ(shown(*view), 1);
  advance(0.1);
  EXPECT_EQ(shown(*view), 2);
}

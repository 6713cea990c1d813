// Animations on the virtual clock: completions, model values, presentation values, springs,
// layer animations and transactions.
#include "platform/ui/test_support.h"

namespace {

using namespace ui;
using R = core::Rect;

class Animations : public ui::testing::UITest {};

TEST_F(Animations, ModelChangesAtOncePresentationFollowsTheClock) {
  auto v = std::make_shared<View>(R::make(0, 0, 100, 100));
  int calls = 0;
  bool finished = false;
  // Linear timing keeps the expected numbers simple: progress equals elapsed seconds for this
  // one-second animation.
  View::animate(
      1.0, 0, AnimationOptionCurveLinear,
      [&] {
        v->setAlpha(0);
        v->setCenter({150, 50});
      },
      [&](bool f) {
        ++calls;
        finished = f;
      });
  EXPECT_EQ(v->alpha(), 0);  // the model value is set at once
  EXPECT_EQ(v->center(), (core::Point{150, 50}));
  EXPECT_NEAR(v->layer()->presentationOpacity(), 1.0, 1e-9);
  advance(0.25);
  // A quarter of the way, opacity is 1 + (0 - 1) * 0.25 = 0.75 and x is 50 + (150 - 50) * 0.25 =
  // 75.
  EXPECT_NEAR(v->layer()->presentationOpacity(), 0.75, 1e-6);
  EXPECT_NEAR(v->layer()->presentationPosition().x, 75, 1e-6);
  EXPECT_EQ(calls, 0);
  advance(0.75);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(finished);
  // The finished animation has left the layer, so the presentation falls back to the model value.
  EXPECT_EQ(v->layer()->animationKeys().size(), 0u);
  EXPECT_EQ(v->layer()->presentationOpacity(), 0);
  advance(5);
  EXPECT_EQ(calls, 1);  // exactly once
}

TEST_F(Animations, DelayHoldsTheOldValueAndCompletionWaitsForIt) {
  auto v = std::make_shared<View>(R::make(0, 0, 10, 10));
  bool done = false;
  // Duration 0.5 after a delay of 1.0 puts the end at 1.5 s. The checks fall at 0.9 (still
  // waiting), 1.4 (running) and 1.51 (over).
  View::animate(
      0.5, 1.0, 0, [&] { v->setAlpha(0.2); }, [&](bool) { done = true; });
  advance(0.9);
  // The model already holds 0.2, but the drawn opacity must stay at 1 throughout the delay.
  EXPECT_NEAR(v->layer()->presentationOpacity(), 1.0, 1e-9);
  advance(0.5);
  EXPECT_FALSE(done);
  advance(0.11);
  EXPECT_TRUE(done);
}

TEST_F(Animations, CompletionRunsEvenWithoutChangesAndWithFalseWhenRemoved) {
  auto v = std::make_shared<View>(R::make(0, 0, 10, 10));
  std::vector<int> results;
  View::animate(
      0.3, [&] {}, [&](bool f) { results.push_back(f); });  // nothing animatable
  View::animate(
      0.3, [&] { v->setAlpha(0.5); }, [&](bool f) { results.push_back(f); });
  idle();
  // Only the empty block has reported, with true; the opacity animation is still running because
  // the clock has not been advanced.
  EXPECT_EQ(results, std::vector<int>{1});
  // Early removal must still call the completion, this time with false, which is recorded as 0.
  v->layer()->removeAllAnimations();
  idle();
  EXPECT_EQ(results, (std::vector<int>{1, 0}));
  EXPECT_EQ(v->layer()->presentationOpacity(), 0.5);  // the model value stays
}

TEST_F(Animations, EaseInOutAndSpringCurves) {
  // The ease-in-out curve is symmetric about its midpoint, so 0.5 maps to 0.5. Below that it lags
  // behind linear, while ease-out runs ahead.
  EXPECT_NEAR(applyTiming(TimingFunction::EaseInEaseOut, 0.5), 0.5, 1e-6);
  EXPECT_LT(applyTiming(TimingFunction::EaseInEaseOut, 0.2), 0.2);
  EXPECT_GT(applyTiming(TimingFunction::EaseOut, 0.2), 0.2);
  // A lightly damped spring overshoots and settles exactly at the end.
  double peak = 0;
  // With damping 0.45 the first swing peaks near 1.2, well above the 1.05 asked for below.
  for (double t = 0; t <= 0.5; t += 0.005) peak = std::max(peak, springProgress(t, 0.5, 0.45, 0.5));
  EXPECT_GT(peak, 1.05);
  // Exact comparison works because springProgress returns literal 1 and 0 at the two ends instead
  // of evaluating the curve.
  EXPECT_EQ(springProgress(0.5, 0.5, 0.45, 0.5), 1.0);
  EXPECT_EQ(springProgress(0, 0.5, 0.45, 0.5), 0.0);
  // Critical damping with no initial velocity must not pass the target; the tolerance covers
  // rounding only.
  double critical = 0;
  for (double t = 0; t <= 0.5; t += 0.005) critical = std::max(critical, springProgress(t, 0.5, 1.0, 0));
  EXPECT_LE(critical, 1.0 + 1e-9);
}

TEST_F(Animations, BounceOfScaleThenSpringBack) {
  // Shrink to 0.75 over t, then spring back to identity over t; the completion after both.
  auto v = std::make_shared<View>(R::make(0, 0, 100, 100));
  double t = 0.3;
  bool done = false;
  // The second animation is started from the first one's completion, so this also covers adding an
  // animation while another is ending.
  View::animate(
      t, [&] { v->setTransform(core::AffineTransform::makeScale(0.75, 0.75)); },
      [&](bool) {
        View::animateWithSpring(
            t, 0, 0.45, t, 0, [&] { v->setTransform(core::AffineTransform::identity()); }, [&](bool) { done = true; });
      });
  advance(t);
  EXPECT_NEAR(v->layer()->presentationTransform().a, 0.75, 1e-6);
  advance(t / 2);
  EXPECT_FALSE(done);
  // The spring starts at 0.3 s and ends at 0.6 s. The extra 1e-6 keeps rounding in the summed
  // steps from stopping just short.
  advance(t / 2 + 1e-6);
  EXPECT_TRUE(done);
  EXPECT_TRUE(v->transform().isIdentity());
  EXPECT_TRUE(v->layer()->presentationTransform().isIdentity());
}

TEST_F(Animations, ShakeOfPositionLeavesTheModelWhereItWas) {
  // A position animation with repeats and auto-reverse changes only what is drawn.
  auto v = std::make_shared<View>(R::make(100, 100, 50, 50));
  auto shake = BasicAnimation::withKeyPath("position");
  shake->duration = 0.07;
  shake->repeatCount = 2;
  shake->autoreverses = true;
  // Both ends differ from the model position of (125, 125), so the checks can tell the drawn value
  // from the model.
  shake->fromValue = core::Point{110, 125};
  shake->toValue = core::Point{140, 125};
  bool stopped = false;
  shake->completion = [&](bool f) { stopped = f; };
  v->layer()->addAnimation(shake, "position");
  EXPECT_EQ(v->layer()->animationForKey("position")->duration, 0.07);
  advance(0.07);
  // One cycle is 0.14 s there and back: at 0.07 the position is at toValue, and at 0.14 it is back
  // at fromValue to begin the second run.
  EXPECT_NEAR(v->layer()->presentationPosition().x, 140, 1e-6);
  advance(0.07);
  EXPECT_NEAR(v->layer()->presentationPosition().x, 110, 1e-6);
  EXPECT_FALSE(stopped);
  advance(0.14 + 1e-6);  // 2 runs x 2 directions = 0.28 s
  EXPECT_TRUE(stopped);
  EXPECT_EQ(v->center(), (core::Point{125, 125}));
  EXPECT_EQ(v->layer()->presentationPosition(), (core::Point{125, 125}));
}

TEST_F(Animations, BoundsAnimationKeptWithFillForwards) {
  auto l = Layer::make();
  l->setBounds(R::make(0, 0, 10, 10));
  // With no fromValue the animation starts from the layer's own 10 x 10 size, so halfway the width
  // is 10 + 30 * 0.5 = 25.
  auto grow = BasicAnimation::withKeyPath("bounds.size");
  grow->toValue = core::Size{40, 20};
  grow->duration = 0.5;
  grow->removedOnCompletion = false;
  grow->fillMode = FillMode::Forwards;
  l->addAnimation(grow, "grow");
  advance(0.25);
  EXPECT_NEAR(l->presentationBounds().size.width, 25, 1e-6);
  // At 1.25 s the 0.5 s run is long over, but forward filling holds progress at 1 until the
  // animation is removed by key.
  advance(1);
  EXPECT_EQ(l->presentationBounds().size, (core::Size{40, 20}));
  EXPECT_EQ(l->bounds().size, (core::Size{10, 10}));  // the model is untouched
  l->removeAnimation("grow");
  EXPECT_EQ(l->presentationBounds().size, (core::Size{10, 10}));
}

TEST_F(Animations, TransactionCompletionWaitsForItsAnimations) {
  auto v = std::make_shared<View>(R::make(0, 0, 10, 10));
  int done = 0;
  Transaction::begin();
  Transaction::setCompletionBlock([&] { ++done; });
  // Both animations count towards the open transaction. At 0.3 s the first has ended and one is
  // pending; at 0.61 s the second has ended too.
  View::animate(0.2, [&] { v->setAlpha(0); });
  View::animate(0.6, [&] { v->setCenter({50, 50}); });
  Transaction::commit();
  advance(0.3);
  EXPECT_EQ(done, 0);
  advance(0.31);
  EXPECT_EQ(done, 1);

  Transaction::begin();
  Transaction::setCompletionBlock([&] { ++done; });
  Transaction::commit();  // nothing animated: on the next turn of the main queue
  // The block is queued on the main queue, so the count must not change before idle lets that
  // queue run.
  EXPECT_EQ(done, 1);
  idle();
  EXPECT_EQ(done, 2);
}

TEST_F(Animations, WithoutAnimationAndRepeatingAnimations) {
  auto v = std::make_shared<View>(R::make(0, 0, 10, 10));
  // The model becomes 0 with no animation added, which gives the repeating block below a real
  // change from 0 to 1.
  View::performWithoutAnimation([&] { View::animate(1, [&] { v->setAlpha(0); }); });
  EXPECT_EQ(v->layer()->animationKeys().size(), 0u);
  int ends = 0;
  View::animate(
      0.5, 0, AnimationOptionRepeat | AnimationOptionAutoreverse, [&] { v->setAlpha(1); }, [&](bool) { ++ends; });
  EXPECT_EQ(runningAnimationCount(), 1);
  // An endless repeat has an infinite active duration, so no amount of clock time can finish it.
  advance(100);
  EXPECT_EQ(ends, 0);  // repeats until removed
  v->layer()->removeAllAnimations();
  idle();
  EXPECT_EQ(ends, 1);
  // Removal must also lower the running count, since a window keeps redrawing while it is above 0.
  EXPECT_EQ(runningAnimationCount(), 0);
}

}  // namespace

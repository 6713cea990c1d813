// Frame accessors, colour and image helpers, gradients by pixel, and the view animations on
// the virtual clock.
#include <cmath>

#include "app/services/frame_accessors.h"
#include "app/services/image_effects.h"
#include "app/services/mrw_color.h"
#include "app/services/services_test_fixture.h"
#include "app/services/view_effects.h"
#include "platform/ui/layout_constraint.h"

namespace {

using namespace sonvelle;
using R = core::Rect;
using ui::Color;
using ui::testing::near;
using Helpers = sonvelle::testing::ServicesTest;

TEST_F(Helpers, FrameSettersKeepTheRestAndSetSizeKeepsTheCentre) {
  // The centre is (100, 50), and half the new size is (50, 25), so the origin lands on (50, 25).
  auto v = std::make_shared<ui::View>(R::make(0, 0, 200, 100));
  setSize(*v, {100, 50});
  EXPECT_EQ(v->frame(), R::make(50, 25, 100, 50));
  auto w = std::make_shared<ui::View>(R::make(10, 20, 100, 40));
  // The edge setters move the view and keep its size: 300 - 100 gives x = 200, and below 100 - 40
  // gives y = 60.
  setRight(*w, 300);
  EXPECT_EQ(w->frame(), R::make(200, 20, 100, 40));
  setBottom(*w, 100);
  EXPECT_EQ(w->frame(), R::make(200, 60, 100, 40));
  // These two change one value each: the width shrinks from the right with x still 200, so the
  // right edge is 200 + 50 = 250, and the bottom is 5 + 40 = 45.
  setWidth(*w, 50);
  setOriginY(*w, 5);
  EXPECT_EQ(w->frame(), R::make(200, 5, 50, 40));
  EXPECT_EQ(right(*w), 250);
  EXPECT_EQ(bottom(*w), 45);
}

TEST_F(Helpers, HexInvertAndLuminance) {
  EXPECT_TRUE(near(colorWithHexaValue("FFFFFF", 1), Color::whiteColor(), 1e-9));
  EXPECT_TRUE(near(colorWithHexaValue("d1d1d1", 0.5), Color(209 / 255.0, 209 / 255.0, 209 / 255.0, 0.5), 1e-9));
  // The "0x" prefix is accepted, and hexadecimal 80 is 128, hence the green of 128 / 255.
  EXPECT_TRUE(near(colorWithHexaValue("0xFF8000", 1), Color(1, 128 / 255.0, 0, 1), 1e-9));
  // Text that is not hexadecimal gives black, yet keeps the alpha asked for.
  EXPECT_TRUE(near(colorWithHexaValue("zz", 0.3), Color(0, 0, 0, 0.3), 1e-9));

  // Inversion answers black or white, never a complementary colour: red turns white because its
  // luminance is low. A pattern colour counts as luminance 0 even though its image here is white.
  struct Case {
    Color color;
    Color inverted;
    double luminance;
  } cases[] = {
      {Color::whiteColor(), Color::blackColor(), 1.0},
      {Color::blackColor(), Color::whiteColor(), 0.0},
      {Color::redColor(), Color::whiteColor(), 0.2126},  // 76.2 is not above 186
      {Color::patternImage(ui::Image::filled(2, 2, Color::whiteColor())), Color::whiteColor(), 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mrwBinaryInvertColorFromColor(c.color), c.inverted);
    EXPECT_NEAR(getLuminanceFromColor(c.color), c.luminance, 1e-9);
  }
  // The colours are random, so the test can hold only their range; the lower bound of 1 / 255
  // means no component may be zero.
  for (int i = 0; i < 50; ++i) {
    Color r = randomColor();
    for (double component : {r.red, r.green, r.blue}) {
      EXPECT_GE(component, 1 / 255.0);
      EXPECT_LE(component, 1.0);
    }
  }
}

TEST_F(Helpers, PixelColourReadsPixelRowsAndRefusesOutsidePoints) {
  // 2 x 2 pixels at scale 2 is one point wide: rows of points would read the wrong pixel.
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto image = ui::Image::fromRGBA(2, 2, rgba, 2);
  // x = 2 and y = 2 are one past the last pixel, which catches a bounds check that lets the width
  // or height itself through.
  struct Case {
    int x, y;
    std::optional<Color> color;
  } cases[] = {
      {0, 0, Color::redColor()}, {1, 0, Color::greenColor()}, {0, 1, Color::blueColor()}, {1, 1, Color::whiteColor()},
      {2, 0, std::nullopt},      {0, 2, std::nullopt},        {-1, 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(colorWithImage(image, c.x, c.y), c.color) << c.x << "," << c.y;
  EXPECT_EQ(colorWithImage(nullptr, 0, 0), std::nullopt);
}

TEST_F(Helpers, GradientsReplaceOrAddAtTheBackAndDrawTheirDirection) {
  auto v = std::make_shared<ui::View>(R::make(0, 0, 40, 40));
  // Gives the layer a sublayer that is not a gradient, so the test can tell removing gradients
  // from removing everything.
  v->addSubview(std::make_shared<ui::View>(R::make(0, 0, 1, 1)));
  auto gradients = [&] {
    int count = 0;
    // The comparison adds 1 for a gradient and 0 for another kind of layer.
    for (const auto& l : v->layer()->sublayers()) count += std::dynamic_pointer_cast<ui::GradientLayer>(l) != nullptr;
    return count;
  };
  mrw_setGradientColor(*v, Color::redColor(), Color::blueColor(), false);
  // The second identical call must replace the first gradient, not stack on it.
  mrw_setGradientColor(*v, Color::redColor(), Color::blueColor(), false);
  EXPECT_EQ(gradients(), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::GradientLayer>(v->layer()->sublayers().front()));
  auto shot = v->snapshotImage(false, 1);
  // The centre of pixel 2 lies 2.5 / 40 = 0.06 of the way across, so its colour is within 0.1 of
  // pure red; pixel 37 mirrors it at 0.94.
  EXPECT_TRUE(near(shot->pixel(2, 20), Color::redColor(), 0.1));  // left to right
  EXPECT_TRUE(near(shot->pixel(37, 20), Color::blueColor(), 0.1));

  mrw_setGradientColor(*v, std::vector<Color>{Color::redColor(), Color::blueColor()}, true);
  shot = v->snapshotImage(false, 1);
  EXPECT_TRUE(near(shot->pixel(20, 2), Color::redColor(), 0.1));  // top to bottom
  EXPECT_TRUE(near(shot->pixel(20, 37), Color::blueColor(), 0.1));

  // The forms without a direction flag add and do not replace: the one gradient already there plus
  // these two makes 3.
  mrw_setGradientColor(*v, Color::greenColor(), Color::blueColor());
  mrw_setHorizentalGradientColor(*v, Color::greenColor(), Color::blueColor());
  EXPECT_EQ(gradients(), 3);
  mrw_removeGradientLayer(*v);
  EXPECT_EQ(gradients(), 0);
  EXPECT_EQ(v->layer()->sublayers().size(), 1u);  // the subview's layer stays
}

TEST_F(Helpers, ResizeFlipsAndTurns) {
  auto image = ui::Image::filled(800, 400, Color::redColor(), 2);  // 400 x 200 points
  // Height 200 to 100 halves the image, so width 400 becomes 200. Width 400 to 100 below quarters
  // it, so height 200 becomes 50.
  auto resized = mrw_resizeImageForHeight(image, 100);
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->size(), (core::Size{200, 100}));
  EXPECT_EQ(mrw_resizeImageForWidth(image, 100)->size(), (core::Size{100, 50}));
  EXPECT_FALSE(mrw_resizeImageWithSize(nullptr, {10, 10}));

  // Each table is indexed by an orientation's number and holds the number it turns into. Clockwise
  // turns go round 0, 3, 1, 2 and, mirrored, 4, 7, 5, 6. The flips undo themselves: top to bottom
  // pairs 0 with 5, left to right pairs 0 with 4.
  const int turns[8] = {3, 2, 0, 1, 7, 6, 4, 5};
  const int topToBottom[8] = {5, 4, 6, 7, 1, 0, 2, 3};
  const int leftToRight[8] = {4, 5, 7, 6, 0, 1, 3, 2};
  for (int o = 0; o < 8; ++o) {
    EXPECT_EQ(orientationTurnedClockwise(o), turns[o]);
    EXPECT_EQ(orientationFlippedTopToBottom(o), topToBottom[o]);
    EXPECT_EQ(orientationFlippedLeftToRight(o), leftToRight[o]);
  }
  // A number outside the eight orientations comes back unchanged.
  EXPECT_EQ(orientationTurnedClockwise(9), 9);
  auto turned = image;
  // Four quarter turns make a full circle, so the orientation must be back where it began.
  for (int i = 0; i < 4; ++i) turned = mrw_rotateImageClockWiseOfImage(turned);
  EXPECT_EQ(turned->imageOrientation(), ui::ImageOrientation::Up);
  EXPECT_EQ(mrw_flipImageTopToBottomOfImage(image)->imageOrientation(), ui::ImageOrientation::DownMirrored);
}

TEST_F(Helpers, ScaleAndRotateDrawsUprightWithinThePointSize) {
  // 40 x 20 pixels at scale 2, red left half, blue right half, shown turned right.
  std::vector<uint8_t> rgba(40 * 20 * 4);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      // Rows are stored one after another, four bytes to a pixel: x = 3, y = 2 starts at byte (2 *
      // 40 + 3) * 4 = 332.
      uint8_t* p = &rgba[size_t(y * 40 + x) * 4];
      p[0] = x < 20 ? 255 : 0, p[2] = x < 20 ? 0 : 255, p[3] = 255;
    }
  auto stored = ui::Image::fromRGBA(40, 20, rgba.data(), 2)->withOrientation(ui::ImageOrientation::Right);
  auto upright = mrw_scaleAndRotate(stored);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->imageOrientation(), ui::ImageOrientation::Up);
  // 40 x 20 pixels at scale 2 is 20 x 10 points. The longer side is brought down to 20 pixels,
  // giving 20 x 10, and the quarter turn swaps the sides to 10 x 20.
  EXPECT_EQ(upright->pixelWidth(), 10);  // capped at 20, then turned
  EXPECT_EQ(upright->pixelHeight(), 20);
  EXPECT_TRUE(near(upright->pixel(5, 2), Color::redColor(), 0.1));  // stored left is the top
  EXPECT_TRUE(near(upright->pixel(5, 17), Color::blueColor(), 0.1));

  // At scale 1 points and pixels agree, so there is nothing to shrink.
  auto small = ui::Image::filled(8, 6, Color::redColor(), 1);
  EXPECT_EQ(mrw_scaleAndRotate(small)->pixelWidth(), 8);
  EXPECT_FALSE(mrw_scaleAndRotate(nullptr));
}

TEST_F(Helpers, BlackTestLooksForBrightOpaquePixels) {
  // With no opaque pixel at all, a fully clear image counts as black.
  EXPECT_TRUE(mrw_isBlackImage(ui::Image::filled(4, 4, Color::clearColor())));
  EXPECT_TRUE(mrw_isBlackImage(ui::Image::filled(4, 4, Color::white(1, 0.7))));  // bright, not opaque
  EXPECT_TRUE(mrw_isBlackImage(ui::Image::filled(4, 4, Color::white(0.45))));    // opaque, not bright
  std::vector<uint8_t> rgba(4 * 4 * 4, 0);
  // Pixel 9 of a 4 x 4 image is column 1 of row 2. This single white, opaque pixel is enough to
  // make the answer false.
  rgba[4 * 9 + 0] = rgba[4 * 9 + 1] = rgba[4 * 9 + 2] = rgba[4 * 9 + 3] = 255;
  EXPECT_FALSE(mrw_isBlackImage(ui::Image::fromRGBA(4, 4, rgba.data())));
}

TEST_F(Helpers, ShakeAnimatesPositionOnly) {
  auto v = std::make_shared<ui::View>(R::make(100, 100, 50, 50));
  shakeView(*v);
  auto anim = v->layer()->animationForKey("position");
  ASSERT_TRUE(anim);
  EXPECT_DOUBLE_EQ(anim->duration, 0.07);
  EXPECT_EQ(anim->repeatCount, 2);
  EXPECT_TRUE(anim->autoreverses);
  // One stroke has just ended, so the drawn position is 125 + 15 = 140 while the view's own centre
  // has not moved.
  advance(0.07);
  EXPECT_NEAR(v->layer()->presentationPosition().x, 140, 0.5);
  EXPECT_EQ(v->center(), (core::Point{125, 125}));
  // 0.37 s have now passed, beyond the 0.28 s the shake lasts, so the animation has removed
  // itself.
  advance(0.3);
  EXPECT_FALSE(v->layer()->animationForKey("position"));
  EXPECT_EQ(v->layer()->presentationPosition(), (core::Point{125, 125}));
}

TEST_F(Helpers, BounceShrinksThenSpringsBackAndFadesFinish) {
  auto v = std::make_shared<ui::View>(R::make(0, 0, 50, 50));
  int done = 0;
  mrw_bounceViewWithAnimationTime(*v, 0.3, [&] { ++done; });
  EXPECT_EQ(v->transform(), core::AffineTransform::makeScale(0.75, 0.75));
  // Just past the first 0.3 s: the shrink has completed and started the spring, whose own
  // completion is still due, so done stays 0.
  advance(0.31);
  EXPECT_TRUE(v->transform().isIdentity());  // the spring's target
  EXPECT_EQ(done, 0);
  advance(0.31);
  EXPECT_EQ(done, 1);

  v->setAlpha(0.2);
  mrw_viewFadeInWithDuration(*v, 0.5, [&] { ++done; });
  EXPECT_LT(v->layer()->presentationOpacity(), 0.3);  // starts from where it is
  advance(0.5);
  EXPECT_EQ(v->alpha(), 1.0);
  // No completion is passed, which covers the empty default; done must still be 2 at the end.
  mrw_viewFadeOutWithDuration(*v, 0.5);
  advance(0.5);
  EXPECT_EQ(v->alpha(), 0.0);
  EXPECT_EQ(done, 2);
}

TEST_F(Helpers, BlurShadowRoundingAndReattaching) {
  auto parent = std::make_shared<ui::View>(R::make(0, 0, 300, 300));
  auto v = std::make_shared<ui::View>(R::make(10, 10, 120, 80));
  auto child = std::make_shared<ui::View>(R::make(0, 0, 10, 10));
  child->setBackgroundColor(Color::redColor());
  v->setBackgroundColor(Color::greenColor());
  v->addSubview(child);
  parent->addSubview(v);
  // A second sibling in front, so that clearConstants has to move v for it to become the last
  // subview.
  parent->addSubview(std::make_shared<ui::View>());

  mrw_addBlurEffectWithStyle(*v, ui::BlurEffectStyle::Dark);
  auto blur = std::dynamic_pointer_cast<ui::VisualEffectView>(v->subviews().front());
  ASSERT_TRUE(blur);
  EXPECT_EQ(blur->frame(), R::make(0, 0, 120, 80));
  EXPECT_TRUE(child->backgroundColor()->isClear());
  EXPECT_TRUE(v->backgroundColor()->isClear());

  mrw_setShadow(*v);
  EXPECT_EQ(v->layer()->shadowOpacity(), 0.5);
  EXPECT_EQ(v->layer()->shadowRadius(), 2);
  EXPECT_EQ(v->layer()->shadowOffset(), (core::Size{0, 0}));
  mrw_setShadowWithColor(*v, Color::redColor());
  EXPECT_EQ(v->layer()->shadowOpacity(), 1.0);
  mrw_roundShapeWithCornerRadius(*v, 12);
  EXPECT_EQ(v->layer()->cornerRadius(), 12);
  EXPECT_FALSE(v->layer()->masksToBounds());

  // Ties v to its parent. Taking v out of the parent must switch the constraint off, and adding it
  // back must not revive it.
  auto tie = ui::anchors(v).leftAnchor.constraintEqualToAnchor(ui::anchors(parent).leftAnchor, 30);
  tie->setActive(true);
  clearConstants(*v);
  EXPECT_EQ(parent->subviews().back(), v);
  EXPECT_FALSE(tie->isActive());
}

}  // namespace

/*
 * Checks the geometry and time helpers against results worked out by hand. The square 1080x1080
 * target recurs because a 1920x1080 clip then gives short fractions: 0.5625 for fit, 0.21875 and
 * 0.78125 for fill. Tracks with a chosen transform come from a small helper, and quads are
 * compared with a tolerance because they hold floats.
 */
#include "reelforge/model/rf_utils.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/media/composition.h"

namespace {

using namespace reelforge;
using core::AffineTransform;
using core::Size;

void expectQuad(const QuadCoordinates& q, std::initializer_list<float> expected) {
  // A fatal assertion leaves this helper at once, so a list longer than eight never reads past the
  // quad.
  ASSERT_EQ(expected.size(), 8u);
  size_t i = 0;
  // The comparison has already advanced `i` when the message is built, hence `i - 1`.
  for (float e : expected) EXPECT_NEAR(q[i++], e, 1e-5) << "index " << i - 1;
}

// The composition is static, so it lives until the program ends and each call adds another track
// to it.
std::shared_ptr<media::MutableCompositionTrack> trackWithTransform(AffineTransform t) {
  static auto composition = media::MutableComposition::composition();
  auto track = composition->addMutableTrack(media::MediaType::Video);
  track->setPreferredTransform(t);
  return track;
}

TEST(RFUtilsTest, FitAndFillRectanglesAndQuads) {
  QuadCoordinates v{};
  RFUtils::calculateVertexCoordinates(v, {1920, 1080}, {1080, 1080});
  // The fitted picture is 607.5 high in 1080, a band of 0.5625 on either side of the centre.
  expectQuad(v, {-1, -0.5625f, 1, -0.5625f, -1, 0.5625f, 1, 0.5625f});

  // A square video in a square render size fills the standard quad either way.
  RFUtils::calculateVertexCoordinates(v, {500, 500}, {1080, 1080});
  expectQuad(v, {-1, -1, 1, -1, -1, 1, 1, 1});
  QuadCoordinates t{};
  RFUtils::setVertexData(v, t, {1080, 1080}, {500, 500}, 2);
  expectQuad(t, {0, 0, 1, 0, 0, 1, 1, 1});

  // Fill shows the centre square of a landscape clip, not flipped; fit keeps the standard texture.
  RFUtils::setVertexData(v, t, {1080, 1080}, {1920, 1080}, 2);
  expectQuad(v, {-1, -1, 1, -1, -1, 1, 1, 1});
  expectQuad(t, {0.21875f, 0, 0.78125f, 0, 0.21875f, 1, 0.78125f, 1});
  RFUtils::setVertexData(v, t, {1080, 1080}, {1920, 1080}, 1);
  expectQuad(t, {0, 1, 1, 1, 0, 0, 1, 0});

  auto fill = RFUtils::calculateFrameRectFromVideoSize({1920, 1080}, {1080, 1080}, 2);
  EXPECT_DOUBLE_EQ(fill.size.width, 1920);
  // The overhang is 1080 - 1920 = -840, and half of it lies to the left.
  EXPECT_DOUBLE_EQ(fill.origin.x, -420);
  auto p = RFUtils::getViewPositionFromVertexPosition(
      RFUtils::getVertexPositionFromViewPosition({270, 810}, {1080, 1080}), {1080, 1080});
  EXPECT_NEAR(p.x, 270, 1e-3);
  EXPECT_NEAR(p.y, 810, 1e-3);
}

// What each orientation shows is checked by pixel, through the renderer (compositor tests).
TEST(RFUtilsTest, UnknownOrientationsLeaveTheTextureUnchanged) {
  // These are the nearest values outside the valid range of 0 to 3.
  for (int64_t bad : {4, -1}) {
    QuadCoordinates t{9, 9, 9, 9, 9, 9, 9, 9};
    RFUtils::calculateTextureCoordinates(t, bad);
    expectQuad(t, {9, 9, 9, 9, 9, 9, 9, 9});
  }
}

TEST(RFUtilsTest, OrientationAndPortraitFromTheTrackTransform) {
  struct Case {
    AffineTransform transform;
    int64_t orientation;
    bool portrait;
  };
  const Case cases[] = {
      {{0, 1, -1, 0, 1080, 0}, 3, true},      {{0, -1, 1, 0, 0, 1920}, 2, true},
      {{1, 0, 0, 1, 0, 0}, 0, false},         {{1, 0, 0, 1, 50, 70}, 0, false},  // translation is ignored
      {{-1, 0, 0, -1, 1920, 1080}, 1, false}, {{-1, 0, 0, 1, 0, 0}, 0, false},   // mirrored
  };
  for (const auto& c : cases) {
    auto track = trackWithTransform(c.transform);
    EXPECT_EQ(RFUtils::assetVideoTrackOrientation(track), c.orientation) << c.transform.toString();
    EXPECT_EQ(RFUtils::isAssetVideoTrackPortrait(track), c.portrait) << c.transform.toString();
  }
  // The two functions handle null differently, one through a zero matrix and the other by an early
  // false, so both are tried.
  EXPECT_EQ(RFUtils::assetVideoTrackOrientation(nullptr), 0);
  EXPECT_FALSE(RFUtils::isAssetVideoTrackPortrait(nullptr));
}

TEST(RFUtilsTest, AspectFitTransform) {
  Size newSize;
  // With the sides swapped, both ratios are 1 (1080/1080 and 1920/1920), so the matrix comes back
  // unchanged.
  auto t = RFUtils::getAspectFitTransformFromPreffered({0, 1, -1, 0, 1080, 0}, {1920, 1080}, {1080, 1920}, &newSize);
  EXPECT_EQ(newSize, (Size{1080, 1920}));
  EXPECT_EQ(t, (AffineTransform{0, 1, -1, 0, 1080, 0}));
  // The width limits the scale: 960/1920 = 0.5 is below 960/1080.
  t = RFUtils::getAspectFitTransformFromPreffered({1, 0, 0, 1, 10, 0}, {1920, 1080}, {960, 960}, &newSize);
  EXPECT_EQ(newSize, (Size{960, 540}));
  EXPECT_EQ(t, (AffineTransform{0.5, 0, 0, 0.5, 5, 0}));  // the translation is scaled too
}

TEST(RFUtilsTest, TimeQuotientAndLaterTime) {
  using core::Time;
  // 6000 * 10 over 600 * 10 fits in 32 bits, so it has to stay unreduced at 60000/6000.
  Time q = RFUtils::getCMTimeWithDividend(Time::make(6000, 600), Time::make(10, 10));
  EXPECT_EQ(q.value, 60000);
  EXPECT_EQ(q.timescale, 6000);
  // The result holds 60000/12000, so this relies on `==` comparing the times rather than their
  // fields.
  EXPECT_EQ(RFUtils::getCMTimeWithDividend(Time::make(6000, 600), Time::make(20, 10)), Time::make(5, 1));
  EXPECT_EQ(RFUtils::getCMTimeWithDividend(Time::make(10, 1), Time::make(1, 2)), Time::make(20, 1));
  EXPECT_FALSE(RFUtils::getCMTimeWithDividend(Time::make(10, 1), Time::invalid()).isValid());

  std::vector<std::string> lines;
  core::setLogCapture([&](std::string_view l) { lines.emplace_back(l); });
  // The raw timescale is 1000000000 * 1000 = 10^12, too large for 32 bits. The value is three
  // times that, so reducing gives 3/1 without rounding.
  Time big = RFUtils::getCMTimeWithDividend(Time::make(3000000000LL, 1000000000), Time::make(1000, 1000));
  // The capture refers to the local `lines`, so it must be removed before that vector goes away.
  core::setLogCapture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CMTime become invalid in this step!!!");
  EXPECT_EQ(big, Time::make(3, 1));  // still the right quotient

  Time a = Time::make(1, 1), b = Time::make(600, 600);
  // The two times are equal, so only the timescale reveals which one was returned.
  EXPECT_EQ(RFUtils::maxTimeOfA(a, b).timescale, 600);  // equal: the second
  EXPECT_EQ(RFUtils::maxTimeOfA(Time::make(2, 1), b), Time::make(2, 1));
}

}  // namespace

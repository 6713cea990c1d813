/*
 * Checks rectangle and transform arithmetic against values worked out by hand. Results that stay
 * exact in doubles are compared with EXPECT_EQ, while rotation and inversion, which round, get a
 * tolerance of 1e-12. The text form is held to exact equality, since it must lose no digits.
 */
#include "platform/core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace core {
namespace {

// The origin (10, 20) is the max corner here: the rect covers x 6 to 10 and y 14 to 20, so midY is
// 17.
TEST(Rect, NegativeSizesUseTheStandardForm) {
  Rect r = Rect::make(10, 20, -4, -6);
  EXPECT_EQ(r.standardized(), Rect::make(6, 14, 4, 6));
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxX(), 10);
  EXPECT_EQ(r.midY(), 17);
  EXPECT_EQ(r.width(), 4);
  EXPECT_TRUE(r.containsPoint({7, 15}));
  EXPECT_FALSE(r.containsPoint({10, 15}));  // max edge excluded
  // The other rect ends at x 8, which leaves x 6 to 8 and the full height.
  EXPECT_EQ(r.intersection(Rect::make(0, 0, 8, 100)), Rect::make(6, 14, 2, 6));
}

TEST(Rect, IntersectionNullAndEmpty) {
  Rect a = Rect::make(0, 0, 10, 10);
  EXPECT_TRUE(a.intersection(Rect::make(20, 20, 5, 5)).isNull());
  EXPECT_FALSE(a.intersects(Rect::make(20, 20, 5, 5)));
  Rect touch = a.intersection(Rect::make(10, 0, 5, 5));  // shares an edge
  EXPECT_FALSE(touch.isNull());
  EXPECT_TRUE(touch.isEmpty());
  EXPECT_TRUE(Rect::null().isEmpty());
  EXPECT_EQ(a.unionRect(Rect::null()), a);
  // The spans join to x 0 to 21 and y -5 to 10, hence the size 21 by 15.
  EXPECT_EQ(a.unionRect(Rect::make(20, -5, 1, 1)), Rect::make(0, -5, 21, 15));
  EXPECT_EQ(a.insetBy(2, 3), Rect::make(2, 3, 6, 4));
  EXPECT_TRUE(a.insetBy(6, 0).isNull());  // turned inside out
  // EdgeInsets lists top, left, bottom, right: the width is 10 - 2 - 4 and the height 10 - 1 - 3.
  EXPECT_EQ(a.inset(EdgeInsets{1, 2, 3, 4}), Rect::make(2, 1, 4, 6));
  EXPECT_TRUE(a.containsRect(Rect::make(0, 0, 10, 10)));
  EXPECT_EQ(Rect::make(0.5, 0.5, 1, 1).integral(), Rect::make(0, 0, 2, 2));
}

TEST(AffineTransform, ConcatAppliesLeftThenRight) {
  // Scaling first gives (2, 3), then moving gives (12, 23). In the other order (11, 21) is scaled
  // to (22, 63).
  auto t = AffineTransform::makeScale(2, 3).concat(AffineTransform::makeTranslation(10, 20));
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 23}));
  auto u = AffineTransform::makeTranslation(10, 20).concat(AffineTransform::makeScale(2, 3));
  EXPECT_EQ(u.apply(Point{1, 1}), (Point{22, 63}));
  // translate() prepends: the translation happens first.
  EXPECT_EQ(AffineTransform::makeScale(2, 3).translate(10, 20), u);

  auto rot = AffineTransform::makeRotation(std::numbers::pi / 2);
  Point p = rot.apply(Point{1, 0});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
  // The corner (4, 2) turns to (-2, 4), so the box spans x -2 to 0 and y 0 to 4.
  Rect box = rot.apply(Rect::make(0, 0, 4, 2));
  EXPECT_NEAR(box.minX(), -2, 1e-12);
  EXPECT_NEAR(box.width(), 2, 1e-12);
  EXPECT_NEAR(box.height(), 4, 1e-12);
}

TEST(AffineTransform, InvertRoundTripsAndSingularStaysPut) {
  // The determinant is 2 * 3 - 1 * -1 = 7, so the inverse holds sevenths that doubles cannot
  // represent exactly.
  auto t = AffineTransform{2, 1, -1, 3, 5, -7};
  auto id = t.concat(t.invert());
  EXPECT_NEAR(id.a, 1, 1e-12);
  EXPECT_NEAR(id.b, 0, 1e-12);
  EXPECT_NEAR(id.tx, 0, 1e-12);
  EXPECT_NEAR(id.ty, 0, 1e-12);
  auto singular = AffineTransform::makeScale(0, 1);
  EXPECT_FALSE(singular.isInvertible());
  EXPECT_EQ(singular.invert(), singular);
  EXPECT_TRUE(AffineTransform::identity().isIdentity());
}

TEST(AffineTransform, TextFormRoundTrips) {
  EXPECT_EQ(AffineTransform::identity().toString(), "[1, 0, 0, 1, 0, 0]");
  // The values include a fraction with no exact binary form, an exponent, and a number that needs
  // 17 significant digits.
  for (const auto& t : {AffineTransform{0.1, -2.5, 1e-7, 3.0000000000000004, -640, 1234.5678},
                        AffineTransform::makeRotation(0.3), AffineTransform::makeScale(-1, 1)}) {
    auto back = AffineTransform::fromString(t.toString());
    ASSERT_TRUE(back) << t.toString();
    EXPECT_EQ(*back, t) << t.toString();  // exact: no digits lost
  }
  EXPECT_EQ(AffineTransform::fromString(" [ 1,2 ,3, 4,5,6 ] "), (AffineTransform{1, 2, 3, 4, 5, 6}));
  // Covers too few and too many numbers, missing brackets, a token that is not a number, trailing
  // text, NaN and an empty entry.
  for (const char* bad : {"", "[1, 0, 0, 1, 0]", "[1, 0, 0, 1, 0, 0, 0]", "1, 0, 0, 1, 0, 0", "[1, 0, 0, 1, 0, x]",
                          "[1, 0, 0, 1, 0, 0] junk", "[nan, 0, 0, 1, 0, 0]", "[1,, 0, 1, 0, 0]"})
    EXPECT_FALSE(AffineTransform::fromString(bad)) << bad;
}

}  // namespace
}  // namespace core

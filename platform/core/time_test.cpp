/*
 * Checks the arithmetic, ordering, rounding and text form of rational media times, and the ranges
 * built from them. Each test builds values through the factories and compares results as
 * fractions, so equal times may differ in timescale. Where the stored form matters, value,
 * timescale and the rounding flag are checked separately. The tests share no state and can run in
 * any order.
 */
#include "platform/core/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core {
namespace {

// Invalid is the all-zero struct, so a default-constructed Time is invalid too. It spreads through
// sums and differences, and because it sorts lowest, maximum drops it while minimum returns it.
TEST(Time, InvalidIsAllZeroAndSortsLowest) {
  Time t = Time::invalid();
  EXPECT_EQ(t.value, 0);
  EXPECT_EQ(t.timescale, 0);
  EXPECT_EQ(t.flags, 0u);
  EXPECT_EQ(t.epoch, 0);
  EXPECT_TRUE(std::isnan(t.seconds()));
  EXPECT_FALSE(Time::make(5, 0).isValid());
  EXPECT_FALSE(Time::make(5, -600).isValid());
  EXPECT_LT(Time::invalid(), Time::negativeInfinity());
  EXPECT_LT(Time::invalid(), Time::make(-1000, 1));
  EXPECT_EQ(maximum(Time::invalid(), Time::make(1, 600)), Time::make(1, 600));
  EXPECT_FALSE(minimum(Time::invalid(), Time::make(1, 600)).isValid());
  EXPECT_FALSE((Time::invalid() + Time::make(1, 1)).isValid());
  EXPECT_FALSE((Time::make(1, 1) - Time::invalid()).isValid());
}

TEST(Time, ComparesAsFractions) {
  EXPECT_EQ(Time::make(6000, 600), Time::make(60000, 6000));
  EXPECT_EQ(compare(Time::make(6000, 600), Time::make(60000, 6000)), 0);
  // Cross products decide the order: 1 * 1000 is below 334 * 3 = 1002 but above 333 * 3 = 999, so
  // the two neighbours of one third fall on opposite sides.
  EXPECT_LT(Time::make(1, 3), Time::make(334, 1000));
  EXPECT_GT(Time::make(1, 3), Time::make(333, 1000));
  // Products beyond 64 bits still compare exactly.
  Time big = Time::make(std::numeric_limits<int64_t>::max(), 1);
  // Equal values with timescales 1 and 2147483647 give a cross product of about 94 bits, so a
  // 64-bit comparison would wrap.
  Time bigger = Time::make(std::numeric_limits<int64_t>::max(), 2147483647);
  EXPECT_GT(big, bigger);
  // The lowest int64 value is still a finite time, so negative infinity has to sort below it.
  EXPECT_EQ(compare(Time::negativeInfinity(), Time::make(std::numeric_limits<int64_t>::min(), 1)), -1);
  EXPECT_EQ(compare(Time::positiveInfinity(), big), 1);
  EXPECT_EQ(compare(Time::positiveInfinity(), Time::positiveInfinity()), 0);
}

TEST(Time, AddsAcrossTimescalesExactly) {
  struct Case {
    Time a, b;
    int64_t value;
    int32_t timescale;
  };
  // The expected values are both operands brought to the least common multiple: 1/600 is 147/88200
  // and 1/44100 is 2/88200, giving 149. In the last case 3/1 becomes 6/2, less 1/2 gives 5/2.
  const Case cases[] = {
      {Time::make(1, 600), Time::make(1, 600), 2, 600},
      {Time::make(1, 600), Time::make(1, 44100), 147 + 2, 88200},  // lcm(600, 44100) = 88200
      {Time::make(1, 30), Time::make(1, 25), 5 + 6, 150},
      {Time::make(3, 1), Time::make(-1, 2), 5, 2},
  };
  for (const auto& c : cases) {
    Time sum = c.a + c.b;
    EXPECT_EQ(sum.value, c.value) << describe(c.a) << " + " << describe(c.b);
    EXPECT_EQ(sum.timescale, c.timescale);
    EXPECT_FALSE(sum.hasBeenRounded());
    // The difference keeps the common timescale, 147/88200 in the second case, and still equals
    // 1/600 because equality compares fractions.
    EXPECT_EQ(sum - c.b, c.a);
  }
}

TEST(Time, CommonTimescaleBeyond32BitsUsesTheFinerOneAndRounds) {
  // Two large coprime timescales: their lcm does not fit in int32.
  Time a = Time::make(1, 1000003);
  // The common multiple would be near 10^12, far past the int32 limit of about 2.1 * 10^9, which
  // forces the fallback to the larger timescale.
  Time b = Time::make(1, 999983);
  Time sum = a + b;
  EXPECT_EQ(sum.timescale, 1000003);
  EXPECT_EQ(sum.value, 2);  // 1 + 1000003/999983 = 2.00002 -> 2
  EXPECT_TRUE(sum.hasBeenRounded());
  // Rounding may move the result by no more than one tick of the chosen timescale.
  EXPECT_NEAR(sum.seconds(), a.seconds() + b.seconds(), 1.0 / 1000003);
}

TEST(Time, ValueOverflowBecomesInfinityNotWrapAround) {
  Time max = Time::make(std::numeric_limits<int64_t>::max(), 1);
  EXPECT_TRUE((max + Time::make(1, 1)).isPositiveInfinity());
  // Subtracting 2 is needed here: -max - 1 is exactly the lowest int64 value and would still fit,
  // while -max - 2 is one below it.
  EXPECT_TRUE((-max - Time::make(2, 1)).isNegativeInfinity());
  EXPECT_TRUE(max.multiply(2).isPositiveInfinity());
  EXPECT_TRUE(Time::makeWithSeconds(1e300, 600).isPositiveInfinity());
  // Going from timescale 1 to 2 doubles the value, which leaves the int64 range on the negative
  // side.
  EXPECT_TRUE(Time::make(std::numeric_limits<int64_t>::min(), 1).convertScale(2).isNegativeInfinity());
}

TEST(Time, Infinities) {
  Time inf = Time::positiveInfinity();
  EXPECT_TRUE(inf.isValid());
  EXPECT_FALSE(inf.isNumeric());
  EXPECT_EQ(inf.seconds(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Time::negativeInfinity().seconds(), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Time::indefinite().seconds()));
  EXPECT_TRUE((inf + Time::make(5, 600)).isPositiveInfinity());
  EXPECT_TRUE((Time::make(5, 600) - inf).isNegativeInfinity());
  // Infinity minus itself has no defined value, so the result is invalid, not zero.
  EXPECT_FALSE((inf - inf).isValid());
  // Indefinite wins over infinity in a sum.
  EXPECT_TRUE((inf + Time::indefinite()).isIndefinite());
  // The sign of the ratio carries over to an infinity, although its size does not.
  EXPECT_TRUE(inf.multiplyByRatio(-1, 2).isNegativeInfinity());
  EXPECT_TRUE(inf.convertScale(600).isPositiveInfinity());
  EXPECT_TRUE(inf.multiplyByFloat64(2.5).isPositiveInfinity());
  // Infinity times zero is as undefined as infinity minus infinity.
  EXPECT_FALSE(inf.multiplyByFloat64(0).isValid());
  EXPECT_TRUE(Time::makeWithSeconds(-INFINITY, 600).isNegativeInfinity());
  EXPECT_FALSE(Time::makeWithSeconds(NAN, 600).isValid());
  EXPECT_EQ(maximum(inf, Time::make(1, 1)), inf);
}

TEST(Time, RoundsToNearestHalfAwayFromZero) {
  struct Case {
    double seconds;
    int32_t ts;
    int64_t value;
    bool rounded;
  };
  // The seconds are scaled first and then rounded: 0.5 / 600 at timescale 600 is half a tick and
  // goes to 1, its negative goes to -1, and 2.4999 ticks go to 2. The flag is expected only where
  // a fraction was lost, so 1.0 and 10.0 stay unflagged.
  const Case cases[] = {
      {1.0, 600, 600, false},  {0.5 / 600, 600, 1, true},    {-0.5 / 600, 600, -1, true}, {1.0 / 3, 1000, 333, true},
      {0.0008, 1000, 1, true}, {2.4999 / 600, 600, 2, true}, {10.0, 1, 10, false},
  };
  for (const auto& c : cases) {
    Time t = Time::makeWithSeconds(c.seconds, c.ts);
    EXPECT_EQ(t.value, c.value) << c.seconds;
    EXPECT_EQ(t.timescale, c.ts);
    EXPECT_EQ(t.hasBeenRounded(), c.rounded) << c.seconds;
  }
  EXPECT_EQ(Time::make(1, 3).convertScale(2).value, 1);    // 0.667 -> 1
  EXPECT_EQ(Time::make(1, 4).convertScale(2).value, 1);    // 0.5 -> 1
  EXPECT_EQ(Time::make(-1, 4).convertScale(2).value, -1);  // -0.5 -> -1
  EXPECT_EQ(Time::make(1, 5).convertScale(2).value, 0);    // 0.4 -> 0
  EXPECT_FALSE(Time::make(1, 5).convertScale(0).isValid());
}

TEST(Time, MultipliesByRatioWithWideIntermediates) {
  // Half the int64 maximum is about 4.6e18. Times 1000 it is about 4.6e21, beyond 64 bits, and
  // dividing by 1001 brings it back in range.
  Time t = Time::make(std::numeric_limits<int64_t>::max() / 2, 600);
  Time r = t.multiplyByRatio(1000, 1001);  // the product overflows 64 bits, the result does not
  EXPECT_TRUE(r.isNumeric());
  EXPECT_EQ(r.timescale, 600);
  // The wide tolerance is for the check itself: near 4.6e18 neighbouring doubles are hundreds
  // apart, so the expected value is inexact.
  EXPECT_NEAR(double(r.value), double(t.value) * 1000 / 1001, 1e4);
  EXPECT_EQ(Time::make(3, 600).multiplyByRatio(1, 2).value, 2);  // 1.5 -> 2
  EXPECT_EQ(Time::make(600, 600).multiplyByRatio(-3, 2).value, -900);
  EXPECT_FALSE(Time::make(1, 600).multiplyByRatio(1, 0).isValid());
  EXPECT_EQ(Time::make(600, 600).multiplyByFloat64(0.5), Time::make(300, 600));
  EXPECT_EQ(Time::make(7, 600).multiply(3).value, 21);
}

TEST(TimeRange, ContainsIsHalfOpenAndInfinityEndsNeverConvert) {
  // The range runs from 1 s to 3 s. Its start belongs to it and its end does not, so 2999/1000 is
  // inside while 3/1 is outside.
  TimeRange r = TimeRange::make(Time::make(600, 600), Time::make(1200, 600));
  EXPECT_TRUE(r.containsTime(Time::make(1, 1)));
  EXPECT_TRUE(r.containsTime(Time::make(2999, 1000)));
  EXPECT_FALSE(r.containsTime(Time::make(3, 1)));
  EXPECT_FALSE(r.containsTime(Time::make(999, 1000)));
  EXPECT_FALSE(r.containsTime(Time::invalid()));
  EXPECT_EQ(r.end(), Time::make(3, 1));

  TimeRange open = TimeRange::make(Time::zero(), Time::positiveInfinity());
  EXPECT_TRUE(open.isValid());
  EXPECT_TRUE(open.end().isPositiveInfinity());
  for (int64_t v : {int64_t(0), int64_t(1), std::numeric_limits<int64_t>::max()})
    EXPECT_TRUE(open.containsTime(Time::make(v, 1))) << v;
  // The end stays exclusive even at infinity, since infinity is not less than itself.
  EXPECT_FALSE(open.containsTime(Time::positiveInfinity()));
  EXPECT_FALSE(open.containsTime(Time::make(-1, 600)));
  EXPECT_TRUE(open.containsTimeRange(r));
}

TEST(TimeRange, IntersectionUnionAndValidity) {
  // Builds ranges in 600ths from a start and a duration, not an end, so range(300, 300) ends at
  // 600.
  auto range = [](int64_t s, int64_t d) { return TimeRange::make(Time::make(s, 600), Time::make(d, 600)); };
  EXPECT_EQ(range(0, 600).intersection(range(300, 600)), range(300, 300));
  EXPECT_EQ(range(0, 600).intersection(range(600, 600)), TimeRange::zero());   // touching
  EXPECT_EQ(range(0, 600).intersection(range(1200, 600)), TimeRange::zero());  // apart
  // The union also covers the gap between the two: 0 to 600 and 1200 to 1800 become 0 to 1800.
  EXPECT_EQ(range(0, 600).unionRange(range(1200, 600)), range(0, 1800));
  EXPECT_FALSE(range(0, 600).intersection(TimeRange::invalid()).isValid());
  EXPECT_FALSE(range(0, -1).isValid());
  EXPECT_FALSE(TimeRange::make(Time::invalid(), Time::make(1, 1)).isValid());
  EXPECT_TRUE(TimeRange::zero().isEmpty());
  EXPECT_EQ(TimeRange::fromTimeToTime(Time::make(1, 2), Time::make(3, 4)).duration, Time::make(1, 4));
  // Mixed timescales in one range.
  TimeRange mixed = TimeRange::make(Time::make(1, 30), Time::make(1, 25));
  EXPECT_EQ(mixed.end(), Time::make(11, 150));
  // In 150ths the range starts at 5 and ends at 11, so 10 lies inside.
  EXPECT_TRUE(mixed.containsTime(Time::make(10, 150)));
}

TEST(Time, Describe) {
  EXPECT_EQ(describe(Time::make(600, 600)), "{600/600 = 1.000}");
  EXPECT_EQ(describe(Time::invalid()), "{INVALID}");
  EXPECT_EQ(describe(Time::positiveInfinity()), "{+INFINITY}");
}

}  // namespace
}  // namespace core

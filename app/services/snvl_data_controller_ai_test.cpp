/*
 * Checks the AI-effect ranges in three steps: cutting one range by another, replaying a recorded
 * list of effects and erasers, and going to the stored form and back. The cutting cases call a
 * static function and need no set-up. The others work on the shared SNVLDataController, so they
 * record a list, read the result through the facade or its data controller, and clear the effects
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/services/snvl_data_controller.h"

namespace sonvelle {
namespace {

using reelforge::AIFilterTimeRange;

// Timescale 600 is the one stored times come back at, and it holds the times used here exactly:
// 1.25 s is 750/600.
core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }
// The second argument is an end, not a length: span(3, 4) lasts one second.
core::TimeRange span(double from, double to) { return core::TimeRange::fromTimeToTime(sec(from), sec(to)); }
core::Time inf() { return core::Time::positiveInfinity(); }

// The facade is shared by the whole process, so the effects are removed after each test to keep
// them out of the next one.
class AIEffectRangesTest : public ::testing::Test {
protected:
  void SetUp() override { facade_ = SNVLDataController::sharedInstance(); }
  void TearDown() override { facade_->removeAllAIEffects(); }
  // Replaces the whole list directly, without passing through the stored form and its rounding.
  void record(std::vector<AIFilterTimeRange> ranges) { facade_->getDataController()->setAIFilterTimeRanges(ranges); }
  std::shared_ptr<SNVLDataController> facade_;
};

// Each cut is applied to the same range, 2-6, so the cases differ only in where the cut lies.
TEST(SplitRangeTest, CutsARangeIntoWhatIsLeft) {
  struct Case {
    core::TimeRange cut;
    int32_t result;
    core::TimeRange first, second;
  };
  const core::TimeRange none = core::TimeRange::invalid();
  const Case cases[] = {
      {span(3, 4), 2, span(2, 3), span(4, 6)},  // inside: two pieces
      {span(1, 7), 0, none, none},              // covers it: nothing left
      {span(2, 6), 0, none, none},              // exactly it
      {span(7, 9), 1, span(2, 6), none},        // apart: the range itself
      {span(6, 8), 1, span(2, 6), none},        // touching counts as apart
      {span(5, 8), 1, span(2, 5), none},        // over the end
      {span(0, 3), 1, span(3, 6), none},        // over the start
  };
  for (const auto& c : cases) {
    // The outputs are preset to the invalid range, so comparing both also shows that splitRange
    // leaves an unused one untouched.
    core::TimeRange first = none, second = none;
    EXPECT_EQ(SNVLDataController::splitRange(span(2, 6), c.cut, &first, &second), c.result) << describe(c.cut);
    EXPECT_EQ(first, c.first) << describe(c.cut);
    EXPECT_EQ(second, c.second) << describe(c.cut);
  }
}

// A recorded row is start, end, effect, category, and effect 0 is an eraser; an expected row adds
// the tap index.
TEST_F(AIEffectRangesTest, ErasersCutEarlierEffectsOnly) {
  struct Case {
    const char* name;
    std::vector<AIFilterTimeRange> recorded;
    std::vector<CalculatedAIEffect> expected;
  };
  // In the covering case the erased effect had taken index 0, so the later one keeps 1. In the
  // open-ended case the tail from 4 s still ends at infinity.
  const Case cases[] = {
      {"inside",
       {{sec(2), sec(6), 3, 2}, {sec(3), sec(4), 0, 2}},
       {{sec(2), sec(3), 3, 2, 0}, {sec(4), sec(6), 3, 2, 0}}},
      {"covering; a later effect keeps its tap index",
       {{sec(2), sec(6), 3, 2}, {sec(1), sec(7), 0, 2}, {sec(8), sec(9), 5, 2}},
       {{sec(8), sec(9), 5, 2, 1}}},
      {"over the end", {{sec(2), sec(6), 3, 2}, {sec(5), sec(8), 0, 2}}, {{sec(2), sec(5), 3, 2, 0}}},
      {"over the start", {{sec(2), sec(6), 3, 2}, {sec(0), sec(3), 0, 2}}, {{sec(3), sec(6), 3, 2, 0}}},
      {"apart", {{sec(2), sec(6), 3, 2}, {sec(7), sec(9), 0, 2}}, {{sec(2), sec(6), 3, 2, 0}}},
      {"an effect after the eraser is not cut",
       {{sec(3), sec(4), 0, 2}, {sec(2), sec(6), 4, 2}},
       {{sec(2), sec(6), 4, 2, 0}}},
      {"effects do not cut effects",
       {{sec(2), sec(6), 1, 2}, {sec(3), sec(4), 2, 2}},
       {{sec(2), sec(6), 1, 2, 0}, {sec(3), sec(4), 2, 2, 1}}},
      {"an unfinished range keeps its open end",
       {{sec(2), inf(), 7, 2}, {sec(3), sec(4), 0, 2}},
       {{sec(2), sec(3), 7, 2, 0}, {sec(4), inf(), 7, 2, 0}}},
  };
  for (const auto& c : cases) {
    record(c.recorded);
    EXPECT_EQ(facade_->getCalculatedAIEffectsInformation(), c.expected) << c.name;
  }
}

TEST_F(AIEffectRangesTest, StoredFormIsFloatSecondsRestoredAtTimescale600) {
  // 1.25 and 2.5 are exact in a float while 11/10 is not, and its timescale is 10, so the second
  // range shows both the rounding and the change of timescale.
  record({{sec(1.25), sec(2.5), 4, 2}, {core::Time::make(11, 10), inf(), 6, 3}});
  core::Value stored = facade_->getAIEffectsInformation();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["startTime"].doubleValue(), 1.25);
  EXPECT_EQ(stored[1]["startTime"].doubleValue(), double(1.1f));  // a 32-bit float
  EXPECT_TRUE(std::isinf(stored[1]["endTime"].doubleValue()));
  EXPECT_EQ(stored[1]["filter"].intValue(), 6);
  EXPECT_EQ(stored[1]["category"].intValue(), 3);

  // Cleared first, so the ranges read below can only come from the stored list.
  facade_->removeAllAIEffects();
  facade_->setAIEffectsInformation(stored);
  auto restored = facade_->getDataController()->getAIFilterTimeRanges();
  ASSERT_EQ(restored.size(), 2u);
  // 1.25 s x 600 = 750.
  EXPECT_EQ(restored[0].start.value, 750);
  EXPECT_EQ(restored[0].start.timescale, 600);
  // 1.1f is slightly above 1.1, about 660.00001 when multiplied by 600, so it lands on 660.
  EXPECT_EQ(restored[1].start.value, 660);  // the nearest 1/600 of the float
  EXPECT_TRUE(restored[1].end.isPositiveInfinity());
  EXPECT_EQ(restored[1].effect, 6);
  EXPECT_EQ(restored[1].category, 3);
}

// Three damaged entries still give three ranges: absent keys fall back to zero, while NaN and
// infinity keep their meaning.
TEST_F(AIEffectRangesTest, MissingKeysReadAsZeroAndNaNAsTheInvalidTime) {
  core::Value list = core::Value::array();
  core::Value partial = core::Value::dictionary();
  partial["endTime"] = 2.0;
  list.push_back(partial);
  core::Value notANumber = core::Value::dictionary();
  notANumber["startTime"] = std::nan("");
  // HUGE_VAL is the positive infinity of a double, so this stores an end at minus infinity.
  notANumber["endTime"] = -HUGE_VAL;
  notANumber["filter"] = 3;
  list.push_back(notANumber);
  // A string has no keys to find, so it reads like a dictionary with all of them missing.
  list.push_back(core::Value("not a dictionary"));
  facade_->setAIEffectsInformation(list);
  auto ranges = facade_->getDataController()->getAIFilterTimeRanges();
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, core::Time::zero());
  EXPECT_EQ(ranges[0].end, sec(2));
  EXPECT_EQ(ranges[0].effect, 0);
  EXPECT_FALSE(ranges[1].start.isValid());
  EXPECT_TRUE(ranges[1].end.isNegativeInfinity());
  EXPECT_EQ(ranges[1].effect, 3);
  EXPECT_EQ(ranges[2].start, core::Time::zero());

  // No list at all clears the ranges instead of keeping the last ones.
  facade_->setAIEffectsInformation(std::nullopt);
  EXPECT_TRUE(facade_->getDataController()->getAIFilterTimeRanges().empty());
}

}  // namespace
}  // namespace sonvelle

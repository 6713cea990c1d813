/*
 * Pins down the saved text of times in both directions, then the round trip that links them.
 * Tables list the exact text or the exact value and timescale, because stored text has to keep
 * reading the same way. The later tests cover ranges, truncation by characters and day suffixes.
 */
#include "reelforge/model/time_text.h"

#include <gtest/gtest.h>

namespace {

using namespace reelforge;
using core::Time;

struct WriteCase {
  Time time;
  const char* text;
};

TEST(TimeTextTest, WritesHoursMinutesSecondsNanoseconds) {
  // The second row is 372525/100 = 3725.25 s, that is 1 h, 2 min and 5.25 s, so a mix-up between
  // fields would show.
  const WriteCase cases[] = {
      {Time::make(3, 2), "00:00:01:500000000"},
      {Time::make(372525, 100), "01:02:05:250000000"},
      {Time::zero(), "00:00:00:0"},
      {Time::make(90000, 1), "25:00:00:0"},  // no day field
      {Time::make(-3, 2), "00:00:-1:-500000000"},
      {Time::make(1001, 1000), "00:00:01:1000000"},
      {Time::make(1, 3), "00:00:00:333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(stringFromCMTime(c.time), c.text) << core::describe(c.time);
}

struct ReadCase {
  const char* text;
  int64_t value;
  int32_t timescale;
};

TEST(TimeTextTest, ReadsWholeMilliseconds) {
  // The row with blanks adds up to 3600 + 120 + 0 seconds and 250 ms, giving 3720250. The row with
  // -2000000 is 5000 - 2 = 4998 ms.
  const ReadCase cases[] = {
      {"00:00:01:500000000", 1500, 1000},
      {"00:00:00:0", 0, 1000},
      {"00:00:07", 7000, 1000},
      {"00:00:07:999999", 7000, 1000},  // below one millisecond
      {"00:00:05:-1000000", 5, 1},      // -1 ms means whole seconds
      {"00:00:05:-2000000", 4998, 1000},
      {"00:00:-1:-500000000", -1500, 1000},
      {" 01: 2:x:250000000:99", 3720250, 1000},  // blanks, no number, extra field
      {"", 0, 1000},
  };
  for (const auto& c : cases) {
    Time t = parseTimecodeStringIntoCMTime(c.text);
    // Value and timescale are checked separately because equal times can have different fields,
    // such as 5/1 and 5000/1000.
    EXPECT_EQ(t.value, c.value) << c.text;
    EXPECT_EQ(t.timescale, c.timescale) << c.text;
    EXPECT_TRUE(t.isValid()) << c.text;
  }
}

TEST(TimeTextTest, SavingTwiceKeepsEveryMillisecond) {
  // A seconds-as-double split turns 1.001 s into 1.000 s; the integer split must not.
  for (int64_t ms : {1001, 2003, 59999, 3600001, 86399999}) {
    std::string once = stringFromCMTime(Time::make(ms, 1000));
    Time back = parseTimecodeStringIntoCMTime(once);
    EXPECT_EQ(back.value, ms);
    // Comparing the second text with the first shows that another save changes nothing.
    EXPECT_EQ(stringFromCMTime(back), once);
  }
  // Other timescales come back truncated to milliseconds, and then stay put.
  Time third = parseTimecodeStringIntoCMTime(stringFromCMTime(Time::make(1, 3)));
  // 333333333 ns divided by 1000000 leaves 333 whole milliseconds.
  EXPECT_EQ(third.value, 333);
  EXPECT_EQ(parseTimecodeStringIntoCMTime(stringFromCMTime(third)), third);
}

TEST(TimeTextTest, NonNumericTimesReadBackAsThemselves) {
  for (Time t : {Time::invalid(), Time::positiveInfinity(), Time::negativeInfinity(), Time::indefinite()}) {
    Time back = parseTimecodeStringIntoCMTime(stringFromCMTime(t));
    // Flags are compared because they tell the kinds of non-numeric time apart.
    EXPECT_EQ(back.flags, t.flags) << stringFromCMTime(t);
  }
  EXPECT_FALSE(parseTimecodeStringIntoCMTime(stringFromCMTime(Time::invalid())).isValid());
}

TEST(TimeTextTest, RangeTextJoinsStartAndDuration) {
  auto r = core::TimeRange::make(Time::make(3, 2), Time::make(3, 1));
  EXPECT_EQ(stringFromCMTimeRange(r), "00:00:01:500000000#00:00:03:0");
  auto parsed = parseTimecodeStringIntoCMTimeRange("00:01:00:0#00:00:30:0");
  EXPECT_EQ(parsed.start, Time::make(60, 1));
  EXPECT_EQ(parsed.duration, Time::make(30, 1));
  // The comparison with 60/1 above passes for 60000/1000 too, so the timescale needs a check of
  // its own.
  EXPECT_EQ(parsed.start.timescale, 1000);
  // Text without a "#" is taken as a start with a zero duration.
  auto noHash = parseTimecodeStringIntoCMTimeRange("00:00:02:0");
  EXPECT_EQ(noHash.start, Time::make(2, 1));
  EXPECT_EQ(noHash.duration, Time::zero());
}

TEST(TaskUtilsTest, SecondsAndMilliseconds) {
  EXPECT_EQ(TaskUtils::totalSecondsForHours(1, 2, 5), 3725u);
  // -1 minute and -30 seconds wrap around in unsigned arithmetic; read as signed, the sum is -60 -
  // 30 = -90.
  EXPECT_EQ(
      static_cast<int64_t>(TaskUtils::totalSecondsForHours(0, static_cast<uint64_t>(-1), static_cast<uint64_t>(-30))),
      -90);
  Time t = TaskUtils::convertSecondsMilliseconds(7, 250);
  EXPECT_EQ(t.value, 7250);
  EXPECT_EQ(t.timescale, 1000);
  // -1 is the special value that yields whole seconds, so the time is 7/1 rather than 6999/1000.
  EXPECT_EQ(TaskUtils::convertSecondsMilliseconds(7, -1).timescale, 1);
}

TEST(TaskUtilsTest, TruncatesByCodePoints) {
  // Twelve letters exceed the limit, so 10 - 3 = 7 remain before the dots; the ten-letter text on
  // the next line is exactly at the limit and stays whole.
  EXPECT_EQ(TaskUtils::appendDotAndTruncateTextIfExceedsCharacterLimit(10, "abcdefghijkl"), "abcdefg..");
  EXPECT_EQ(TaskUtils::appendDotAndTruncateTextIfExceedsCharacterLimit(10, "abcdefghij"), "abcdefghij");
  // Multi-byte characters count once and are never split.
  EXPECT_EQ(TaskUtils::appendDotAndTruncateTextIfExceedsCharacterLimit(5, "ééééééé"), "éé..");
  EXPECT_EQ(TaskUtils::appendDotAndTruncateTextIfExceedsCharacterLimit(5, "éééé"), "éééé");
}

TEST(DateFormattingTest, DaySuffixes) {
  struct Case {
    int day;
    const char* suffix;
  };
  // 11, 12 and 13 are listed beside 21, 22 and 23 to show that the last digit alone does not
  // decide the suffix.
  const Case cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {11, "th"}, {12, "th"},
                        {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {31, "st"}};
  // Noon on 1 March 2024 (UTC) is the same calendar day in every time zone within 11 hours.
  const double march1Noon = 1709294400;
  for (const auto& c : cases) {
    // Steps in whole days from the first; March has 31 days, so even the last case stays within
    // the month.
    core::Date d{march1Noon + (c.day - 1) * 86400.0};
    EXPECT_EQ(DateFormatting::daySuffixForDate(d), c.suffix) << c.day;
  }
  // The suffix must come out as plain letters, which shows that its quoting in the date pattern
  // works.
  EXPECT_EQ(DateFormatting::toFormattedString(core::Date{march1Noon}), "Mar 1st 2024");
}

}  // namespace

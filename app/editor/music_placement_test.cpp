/*
 * Checks the row arithmetic against numbers that can be worked out by hand from the clip constants
 * below: names, start times, layout, labels, drags and clock texts. The drag test feeds movements
 * one by one to RowDrag::step and compares the place after each, so its results depend on the
 * latches a case starts with as well as on the distances.
 */
#include "app/editor/music_placement.h"

#include <gtest/gtest.h>

namespace sonvelle::music_rows {
namespace {

// A 10 s clip on a 120 pt reel: one second is 12 pt.
constexpr double kL = 120, kD = 10, kM = 12;

TEST(MusicNames, CatalogueNamesLoseEveryMp3AndLibraryTitlesFollowTheRunningCheck) {
  EXPECT_EQ(nameWithoutMp3("Summer.mp3"), "Summer");
  EXPECT_EQ(nameWithoutMp3("a.mp3b.mp3"), "ab");
  EXPECT_EQ(nameWithoutMp3("Sunny Day"), "Sunny Day");
  // The middle ".mp3" is dropped and the characters around it join into a new one, which is not
  // scanned again.
  EXPECT_EQ(nameWithoutMp3(".m.mp3p3"), ".mp3") << "one pass, as a text replacement does";

  struct Case {
    std::vector<std::string> titles;
    std::string name;
  };
  const Case cases[] = {
      {{}, "Unknown"},    {{" "}, "Unknown"}, {{"", "Song"}, "Song"}, {{"Song", " "}, "Unknown"},
      {{"Song"}, "Song"}, {{""}, "Unknown"},  {{"A", "B"}, "B"},      {{" ", "Song"}, "Song"},
  };
  for (const auto& c : cases) {
    std::string joined;
    // The brackets keep empty and blank titles visible in a failure message.
    for (auto& t : c.titles) joined += "[" + t + "]";
    EXPECT_EQ(libraryTitle(c.titles), c.name) << joined;
  }
}

TEST(MusicPlacement, RowPlacesBecomeStartTimesAtTimescale30) {
  auto at4s = startTimesForPosition(48, kD, kL);
  // 48 pt at 12 pt a second is 4 s, or 120 ticks of 1/30 s.
  EXPECT_EQ(at4s.appear.value, 120);
  EXPECT_EQ(at4s.appear.timescale, 30);
  EXPECT_EQ(at4s.waveInNegative.value, 0);
  EXPECT_EQ(at4s.waveInNegative.timescale, 30);

  auto left = startTimesForPosition(-60, kD, kL);  // 60 pt left of the clip: skips 5 s
  EXPECT_EQ(left.appear.value, 0);
  EXPECT_EQ(left.waveInNegative.value, 150);
  EXPECT_EQ(left.waveInNegative.timescale, 30);

  auto zeroClip = startTimesForPosition(48, 0, 0);
  EXPECT_TRUE(zeroClip.appear.isValid());
  EXPECT_EQ(zeroClip.appear.value, 0) << "no NaN from a zero-length clip";
}

TEST(MusicPlacement, TracksStartingTooLateArePulledBackOneSecondBeforeTheEnd) {
  // Clip trimmed from 10 s to 5 s: reel 60 pt, m still 12.
  EXPECT_EQ(pulledBackPosition(96, 60, 12), std::optional<double>(48));
  EXPECT_EQ(pulledBackPosition(48.1, 60, 12), std::optional<double>(48));
  EXPECT_EQ(pulledBackPosition(48, 60, 12), std::nullopt) << "already there: nothing moves";
  EXPECT_EQ(pulledBackPosition(47.9, 60, 12), std::nullopt);
}

TEST(MusicRowGeometry, RowsContainersLoopPatternAndIcon) {
  // 30 for the first row plus three pitches of 70.
  EXPECT_EQ(rowY(3), 240);
  EXPECT_EQ(contentHeight(2), 170);
  // The wave counts as 100 here, plus a margin of 100 on each side; the rebuilt container below is
  // 36 + 50 + 200.
  EXPECT_EQ(newRowContainerWidth(36), 300);
  EXPECT_EQ(rebuiltRowContainerWidth(36), 286);
  EXPECT_EQ(rebuiltRowContainerWidth(100), 350);
  EXPECT_EQ(rebuiltRowContainerWidth(101), 301);
  EXPECT_EQ(loopIconX(40), 145);
  EXPECT_EQ(loopIconX(60), 130);

  EXPECT_EQ(loopPatternStart(0, 36), 36);
  // The track ends at -14, before the clip, so the pattern starts with the reel.
  EXPECT_EQ(loopPatternStart(-50, 36), 0);
  // 84 pt remain after the track, which hold two whole tiles of 30.
  EXPECT_EQ(loopPatternWidth(kL, 36, 30), 60);
  EXPECT_EQ(loopPatternWidth(kL, 100, 30), 0) << "20 pt left: under one tile";
  EXPECT_EQ(loopPatternWidth(kL, 0, 0), 0) << "no tile";

  EXPECT_EQ(settledPosition(-30, 36, kM), -24) << "ended at 6 pt: moved to end at 12";
  // This track ends exactly at 12, where moving it and leaving it give the same place; the next
  // one ends at 13 and stays.
  EXPECT_EQ(settledPosition(-24, 36, kM), -24);
  EXPECT_EQ(settledPosition(-23, 36, kM), -23);

  EXPECT_EQ(rowTimeText(48, 0, 36, kD, kL), "00:00");
  EXPECT_EQ(rowTimeText(0, 24, 36, kD, kL), "00:02");
  // 37.9 pt is past the wave's end but within the 2 pt of slack, so the label still shows; at 38
  // it is gone.
  EXPECT_EQ(rowTimeText(0, 37.9, 36, kD, kL), "00:03");
  EXPECT_EQ(rowTimeText(0, 38, 36, kD, kL), "");
}

// Drags as a table: each row is a sequence of pointer movements from a start place, with the
// places expected after each callback.
TEST(MusicRowDrag, LimitsAndSnappingPoints) {
  struct Case {
    const char* what;
    double start, playhead, wave;
    bool startLatch, playheadLatch;
    std::vector<double> moves, places;
  };
  // Cases about the clip's start put the playhead at 200, more than 10 pt from every place
  // reached, so that snap cannot interfere. In the first, -23.5 leaves the end at 12.5 and is
  // kept, while -24.5 would put it at 11.5 and is undone. In the third, the latch arms at 20,
  // nothing happens at exactly 10, and 9 snaps to 0.
  const Case cases[] = {
      {"left limit: the end must stay after 12", -20, 200, 36, false, true, {-3, -0.5, -1}, {-23, -23.5, -23.5}},
      {"right limit: up to 108", 100, 0, 36, true, true, {8, 0.5}, {108, 108}},
      {"start snaps at 9 from 30", 30, 200, 36, false, true, {-10, -10, -1}, {20, 10, 0}},
      {"from 0 to 8 no second snap", 0, 200, 36, false, true, {4, 4}, {4, 8}},
      {"re-armed after leaving the band", 0, 200, 36, false, true, {11, -2}, {11, 0}},
      {"playhead 48: 59 stays, 57.5 snaps", 80, 48, 36, true, false, {-21, -1.5}, {59, 48}},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh drag, because the latches would otherwise carry over from the case
    // before.
    RowDrag d;
    d.flPositionX = c.start;
    d.flDuration = c.wave;
    d.boolJumpAudioView = c.startLatch;
    d.boolJumpAudioViewToContent = c.playheadLatch;
    for (size_t i = 0; i < c.moves.size(); ++i) {
      d.step(c.moves[i], true, kL, kM, c.playhead);
      EXPECT_DOUBLE_EQ(d.flPositionX, c.places[i]) << c.what << " step " << i;
    }
  }
  RowDrag ended{.flPositionX = 50, .flDuration = 36};
  // Moving to 80 would break no limit, so only the moving flag can hold the row at 50.
  ended.step(30, false, kL, kM, 0);
  EXPECT_EQ(ended.flPositionX, 50) << "an ended pan moves nothing";
}

TEST(ClockTexts, MinutesPast59AreKept) {
  EXPECT_EQ(minutesSeconds(125.7), "02:05");
  // 3700 s is 61 minutes and 40 seconds; no hours are split off.
  EXPECT_EQ(minutesSeconds(3700), "61:40");
  EXPECT_EQ(minutesSeconds(0), "00:00");
  EXPECT_EQ(minutesSeconds(std::nan("")), "00:00");
}

}  // namespace
}  // namespace sonvelle::music_rows

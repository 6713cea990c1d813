/*
 * Runs the time arithmetic on tables of small cases with no media files, comparing placed pieces,
 * fade ranges and log lines with hand-worked values. Table rows hold plain seconds, which s turns
 * into times just before each call, and expectPieces compares the resulting lists for both the
 * music and the loop tests. Separate cases cover mixed timescales, lengths that cannot advance a
 * loop, and ramps that only just fit.
 */
#include "reelforge/model/facade/composition_plan.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace reelforge::plan {
namespace {

// The tests pass whole seconds, which are exact in 600ths, so results can be compared for equality
// with no tolerance.
core::Time s(double seconds) { return core::Time::makeWithSeconds(seconds, 600); }

struct ExpectedPiece {
  double sourceStart, duration, at;
};

void expectPieces(const std::vector<Piece>& got, const std::vector<ExpectedPiece>& want) {
  // A fatal assertion leaves only this helper, before got could be indexed past its end; the
  // calling test carries on with its next case.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].source.start, s(want[i].sourceStart)) << "piece " << i;
    EXPECT_EQ(got[i].source.duration, s(want[i].duration)) << "piece " << i;
    EXPECT_EQ(got[i].at, s(want[i].at)) << "piece " << i;
  }
}

TEST(MusicLayout, PlacesCutsAndLoopsAsTheRecordSays) {
  struct Case {
    const char* name;
    double appear, start, end, negative;
    bool loop;
    double video;
    std::vector<ExpectedPiece> pieces;
    // Counts passes, not pieces: a looping layout logs a line even for a pass whose piece is
    // dropped, and a single placement logs none.
    size_t loopLines;
  };
  // When the first piece ends exactly at the video's end, 5 + 5 = 10 still fits, so a second pass
  // runs, finds 0 s left and logs without adding a piece. Hence one piece and two lines.
  const Case cases[] = {
      {"cut at the video's end", 2, 5, 25, 0, false, 10, {{5, 8, 2}}, 0},
      {"shorter than the video", 1, 0, 4, 0, false, 10, {{0, 4, 1}}, 0},
      {"loop, last piece cut", 0, 5, 9, 0, true, 10, {{5, 4, 0}, {5, 4, 4}, {5, 2, 8}}, 3},
      {"negative offset only on the first piece", 0, 5, 9, 1, true, 10, {{6, 3, 0}, {5, 4, 3}, {5, 3, 7}}, 3},
      {"first piece ends at the end", 5, 5, 10, 0, true, 10, {{5, 5, 5}}, 2},
      {"starts after the video", 12, 0, 4, 0, false, 10, {}, 0},
      {"loop starts after the video", 12, 0, 4, 0, true, 10, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MusicLayout layout = layMusic(0, s(c.appear), s(c.start), s(c.end), s(c.negative), c.loop, s(c.video));
    expectPieces(layout.pieces, c.pieces);
    EXPECT_EQ(layout.log.size(), c.loopLines);
    // timeDuration stays uncut: in the first case it is 20 s although the piece laid is only 8 s.
    EXPECT_EQ(layout.timeDuration, s(c.end) - s(c.start + c.negative));
  }
}

TEST(MusicLayout, LoopLogLineNamesIndexPlaceLengthAndEnd) {
  MusicLayout layout = layMusic(1, s(0), s(5), s(9), s(0), true, s(10));
  ASSERT_EQ(layout.log.size(), 3u);
  // The third pass starts at 4 + 4 = 8 with 2 s left, and the f format prints six decimals.
  EXPECT_EQ(layout.log[2], "Loop Music(1): 8.000000: 2.000000 10.000000");
}

TEST(MusicLayout, MixedTimescalesCompareAsFractions) {
  // Song times in samples, placement in frames: the cut must land exactly on the video's end.
  MusicLayout layout =
      layMusic(0, core::Time::make(30, 30), core::Time::make(0, 44100), core::Time::make(44100 * 4, 44100),
               core::Time::zero(), true, core::Time::make(6000, 600));
  // In seconds, the 4 s song appears at 1 in a 10 s video, giving pieces at 1, 5 and 9, the last
  // one 1 s long.
  ASSERT_EQ(layout.pieces.size(), 3u);
  EXPECT_EQ(layout.pieces.back().at + layout.pieces.back().source.duration, s(10));
}

// A loop must end whatever the lengths are: these never advanced or never reached the end.
TEST(MusicLayout, LoopEndsWithZeroOrNegativeLengths) {
  struct Case {
    const char* name;
    double appear, start, end, negative, video;
    size_t pieces;
  };
  // An offset of 4 on a kept part of 4 leaves a first piece of zero, which is dropped; the later
  // passes give 4, 4 and 2. That is three pieces from four passes, the reason for the limit of
  // four log lines below.
  const Case cases[] = {
      {"kept part of zero", 0, 5, 5, 0, 10, 0},
      {"kept part negative", 0, 6, 5, 0, 10, 0},
      {"offset swallows the first piece", 0, 5, 9, 4, 10, 3},
      {"video of zero length", 0, 5, 9, 0, 0, 0},
      {"both zero", 0, 5, 5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MusicLayout layout = layMusic(0, s(c.appear), s(c.start), s(c.end), s(c.negative), true, s(c.video));
    EXPECT_EQ(layout.pieces.size(), c.pieces);
    EXPECT_LE(layout.log.size(), 4u);
  }
  // An invalid video length (an empty composition) counts as zero.
  EXPECT_TRUE(layMusic(0, s(0), s(0), s(4), s(0), true, core::Time::invalid()).pieces.empty());
}

TEST(LoopToFill, CopiesBackToBackAndCutsTheLast) {
  expectPieces(loopToFill(s(4), s(10)), {{0, 4, 0}, {0, 4, 4}, {0, 2, 8}});
  // An exact multiple must not leave an extra piece of zero length at the end.
  expectPieces(loopToFill(s(5), s(10)), {{0, 5, 0}, {0, 5, 5}});
  expectPieces(loopToFill(s(12), s(10)), {{0, 10, 0}});
  EXPECT_TRUE(loopToFill(s(0), s(10)).empty());
  EXPECT_TRUE(loopToFill(core::Time::invalid(), s(10)).empty());
  EXPECT_TRUE(loopToFill(s(-1), s(10)).empty());
  EXPECT_TRUE(loopToFill(s(4), s(0)).empty());
}

TEST(FadePlan, RampsNeedThreeSecondsOfRoomEach) {
  struct Case {
    const char* name;
    double appear, played;
    bool loop;
    double video;
    std::optional<std::pair<double, double>> in, out;
    std::vector<std::string> refused;
  };
  using R = std::pair<double, double>;
  const Case cases[] = {
      {"10 s track", 2, 10, false, 20, R{2, 3}, R{9, 3}, {}},
      {"5 s track: fade-in only", 0, 5, false, 20, R{0, 3}, std::nullopt, {"Not Enough Time for Fade Out"}},
      {"6 s track: both", 0, 6, false, 20, R{0, 3}, R{3, 3}, {}},
      {"2 s track: none",
       0,
       2,
       false,
       20,
       std::nullopt,
       std::nullopt,
       {"Not Enough Time for Fade In", "Not Enough Time for Fade Out"}},
      {"looping: fade-out ends at the video's end", 1, 4, true, 20, R{1, 3}, R{17, 3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FadePlan plan = planFades(s(c.appear), s(c.played), c.loop, s(c.video), true, true);
    // Presence is asserted first, so the dereference below never touches an empty optional.
    ASSERT_EQ(plan.fadeIn.has_value(), c.in.has_value());
    if (c.in) {
      EXPECT_EQ(*plan.fadeIn, core::TimeRange::make(s(c.in->first), s(c.in->second)));
    }
    ASSERT_EQ(plan.fadeOut.has_value(), c.out.has_value());
    if (c.out) {
      EXPECT_EQ(*plan.fadeOut, core::TimeRange::make(s(c.out->first), s(c.out->second)));
    }
    // Only refusals are looked up; the lines for applied fades may also be in the log.
    for (const auto& line : c.refused)
      EXPECT_NE(std::find(plan.log.begin(), plan.log.end(), line), plan.log.end()) << line;
  }
  // Without a fade-in, the fade-out alone needs only 3 s.
  FadePlan outOnly = planFades(s(0), s(3), false, s(20), false, true);
  ASSERT_TRUE(outOnly.fadeOut.has_value());
  // The ramp fills the whole 3 s track: it ends at 3 and so starts at 0.
  EXPECT_EQ(outOnly.fadeOut->start, s(0));
}

TEST(FadePlan, PlayedDurationIsCutAtTheVideosEnd) {
  EXPECT_EQ(playedDuration(s(2), s(20), s(10)), s(8));
  EXPECT_EQ(playedDuration(s(2), s(5), s(10)), s(5));
}

}  // namespace
}  // namespace reelforge::plan

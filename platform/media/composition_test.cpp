/*
 * Checks edit-list arithmetic on composition tracks: how inserting, scaling and removing ranges
 * cut segments, shift the later ones and change the composition's duration. The fixture indexes a
 * two-second clip with picture and sound, and the tests cut ranges out of it. Expected segments
 * follow from the edits made earlier in the same test, so reordering or changing one edit
 * invalidates the numbers after it. Other tests cover track ids, rejected insertions and the
 * independence of copies.
 */
#include "platform/media/composition.h"
#include "testsupport/media_fixtures.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// At 600 ticks per second the quarter and half seconds used here are whole numbers (0.25 s is 150
// ticks), so times can be compared for equality without a tolerance.
core::Time sec(double s) { return core::Time::makeWithSeconds(s, 600); }
core::TimeRange range(double start, double duration) { return core::TimeRange::make(sec(start), sec(duration)); }

class CompositionTest : public ::testing::Test {
protected:
  void SetUp() override {
    testsupport::ClipOptions o;
    o.frames = 60;  // 2 s
    o.tone = true;
    clip = Asset::assetWithPath(testsupport::indexClip("clip60", o));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a clip that did not load is
    // reported here and not by every later expectation.
    ASSERT_FALSE(clip->tracks().empty());
    video = clip->tracksWithMediaType(MediaType::Video).front();
  }
  std::shared_ptr<Asset> clip;
  std::shared_ptr<AssetTrack> video;
};

TEST_F(CompositionTest, TrackIdsFollowCreationOrderAndEmptyTracksStay) {
  auto c = MutableComposition::composition();
  auto a = c->addMutableTrack(MediaType::Video);
  auto b = c->addMutableTrack(MediaType::Video, 0);
  auto m = c->addMutableTrack(MediaType::Video);
  auto s = c->addMutableTrack(MediaType::Audio);
  EXPECT_EQ(a->trackID(), 1);
  EXPECT_EQ(b->trackID(), 2);
  EXPECT_EQ(m->trackID(), 3);
  EXPECT_EQ(s->trackID(), 4);
  ASSERT_TRUE(a->insertTimeRange(range(0, 1), video, sec(0)));
  auto tracks = c->tracks();
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[1], b);  // empty, still there, in order
  EXPECT_TRUE(b->segments().empty());
  EXPECT_EQ(c->addMutableTrack(MediaType::Video, 9)->trackID(), 9);
  // Ids 1 to 4 and 9 are in use by now, and the fallback is 10 rather than the unused 5.
  EXPECT_EQ(c->addMutableTrack(MediaType::Video, 9)->trackID(), 10);  // taken: the next free id
  EXPECT_TRUE(c->isComposition());
  EXPECT_EQ(a->asset(), c);
  EXPECT_EQ(c->duration(), sec(1));
}

TEST_F(CompositionTest, InsertPastTheEndLeavesAGapAndLaterSegmentsShift) {
  auto c = MutableComposition::composition();
  auto t = c->addMutableTrack(MediaType::Video);
  ASSERT_TRUE(t->insertTimeRange(range(0, 1), video, sec(2)));  // gap 0-2
  ASSERT_EQ(t->segments().size(), 2u);
  EXPECT_TRUE(t->segments()[0].isEmpty);
  EXPECT_EQ(t->segments()[0].target, range(0, 2));
  EXPECT_EQ(t->segments()[1].target, range(2, 1));
  EXPECT_EQ(c->duration(), sec(3));
  // Inserting inside the gap splits it and moves what follows.
  ASSERT_TRUE(t->insertTimeRange(range(1, 0.5), video, sec(1)));
  // The gap 0-2 is cut at 1 s: an empty 0-1, the new clip 1-1.5, the rest of the gap 1.5-2.5, and
  // the first clip moved from 2 to 2.5.
  ASSERT_EQ(t->segments().size(), 4u);
  EXPECT_EQ(t->segments()[1].target, range(1, 0.5));
  EXPECT_EQ(t->segments()[1].source, range(1, 0.5));
  EXPECT_EQ(t->segments()[2].target, range(1.5, 1));
  EXPECT_TRUE(t->segments()[2].isEmpty);
  EXPECT_EQ(t->segments()[3].target, range(2.5, 1));
  EXPECT_EQ(t->segmentForTime(sec(0.5))->isEmpty, true);
  // Target ranges are half open: the last one covers 2.5 up to but not including 3.5, so 3 finds
  // it and 3.5 finds nothing.
  EXPECT_EQ(t->segmentForTime(sec(3)), &t->segments()[3]);
  EXPECT_EQ(t->segmentForTime(sec(3.5)), nullptr);
  // Inserting in the middle of a clip splits the clip's source range too.
  ASSERT_TRUE(t->insertTimeRange(range(0, 0.25), video, sec(3)));
  // The clip at 2.5-3.5 is cut at 3, which is 0.5 s into its source. One segment becomes two and
  // the insertion adds a third, hence six.
  ASSERT_EQ(t->segments().size(), 6u);
  EXPECT_EQ(t->segments()[3].source, range(0, 0.5));
  EXPECT_EQ(t->segments()[4].source, range(0, 0.25));
  EXPECT_EQ(t->segments()[4].target, range(3, 0.25));
  EXPECT_EQ(t->segments()[5].source, range(0.5, 0.5));
  EXPECT_EQ(t->segments()[5].target, range(3.25, 0.5));
  EXPECT_EQ(c->duration(), sec(3.75));
}

TEST_F(CompositionTest, ScaleStretchesTheRangeAndShiftsLaterSegments) {
  auto c = MutableComposition::composition();
  auto t = c->addMutableTrack(MediaType::Video);
  ASSERT_TRUE(t->insertTimeRange(range(0, 2), video, sec(0)));
  t->scaleTimeRange(range(0.5, 0.5), sec(2));  // slow motion: 0.5 s plays for 2 s
  ASSERT_EQ(t->segments().size(), 3u);
  EXPECT_EQ(t->segments()[1].source, range(0.5, 0.5));
  EXPECT_EQ(t->segments()[1].target, range(0.5, 2));
  EXPECT_EQ(t->segments()[2].target, range(2.5, 1));
  // The stretch adds 1.5 s (0.5 s became 2 s), so the 2 s track now lasts 3.5 s.
  EXPECT_EQ(c->duration(), sec(3.5));
  // 1.5 s is halfway through the target 0.5-2.5, so it maps halfway into the source 0.5-1.0, which
  // is 0.75.
  EXPECT_EQ(sourceTimeForSegment(t->segments()[1], sec(1.5)), sec(0.75));
  // Removing a range closes it up.
  c->removeTimeRange(range(0, 0.5));
  EXPECT_EQ(t->segments()[0].target, range(0, 2));
  EXPECT_EQ(c->duration(), sec(3));
  // Scaling several segments keeps the total exact.
  t->scaleTimeRange(range(0, 3), core::Time::make(1, 3));
  // Segments of 2 s and 1 s shrink to 2/9 s and 1/9 s, which 600 ticks per second cannot hold
  // exactly, yet the sum must still be exactly 1/3 s.
  EXPECT_EQ(c->duration(), core::Time::make(1, 3));
}

TEST_F(CompositionTest, BadInsertionsFailWithoutChangingTheTrack) {
  auto c = MutableComposition::composition();
  auto t = c->addMutableTrack(MediaType::Video);
  auto audio = clip->tracksWithMediaType(MediaType::Audio).front();
  struct Case {
    const char* name;
    core::TimeRange range;
    std::shared_ptr<AssetTrack> track;
    core::Time at;
    int code;
  } cases[] = {
      {"zero", range(0, 0), video, sec(0), kMediaErrorInvalidTimeRange},
      {"negative", core::TimeRange::make(sec(0.5), sec(-0.5)), video, sec(0), kMediaErrorInvalidTimeRange},
      {"invalid", core::TimeRange::invalid(), video, sec(0), kMediaErrorInvalidTimeRange},
      {"past source end", range(1.5, 1), video, sec(0), kMediaErrorInvalidTimeRange},
      {"before source start", range(-1, 1.5), video, sec(0), kMediaErrorInvalidTimeRange},
      {"invalid time", range(0, 1), video, core::Time::invalid(), kMediaErrorInvalidTimeRange},
      {"no track", range(0, 1), nullptr, sec(0), kMediaErrorInvalidArgument},
      {"other media type", range(0, 1), audio, sec(0), kMediaErrorInvalidArgument},
  };
  for (auto& k : cases) {
    // A new error for each case, so a code left by the previous case cannot satisfy the check.
    core::Error e;
    EXPECT_FALSE(t->insertTimeRange(k.range, k.track, k.at, &e)) << k.name;
    EXPECT_EQ(e.code, k.code) << k.name;
  }
  // All cases ran against the same track, so one rejected insertion that left a segment or a gap
  // behind would show here.
  EXPECT_TRUE(t->segments().empty());
  core::Error e;
  EXPECT_FALSE(c->insertTimeRange(range(0, 1), Asset::assetWithPath("/nonexistent.mp4"), sec(0), &e));
  EXPECT_EQ(c->duration(), core::Time::zero());
}

TEST_F(CompositionTest, InsertingAnAssetFillsCompatibleTracksAndCopiesAreIndependent) {
  auto c = MutableComposition::composition();
  ASSERT_TRUE(c->insertTimeRange(range(0, 1), clip, sec(0)));
  ASSERT_EQ(c->tracks().size(), 2u);
  EXPECT_EQ(c->tracks()[0]->mediaType(), MediaType::Video);
  EXPECT_EQ(c->tracks()[1]->mediaType(), MediaType::Audio);
  ASSERT_TRUE(c->insertTimeRange(range(0, 1), clip, sec(1)));
  EXPECT_EQ(c->tracks().size(), 2u);  // the same tracks take the second clip
  auto copy = c->copy();
  c->insertEmptyTimeRange(range(0, 1));
  EXPECT_EQ(c->duration(), sec(3));
  EXPECT_EQ(copy->duration(), sec(2));
  // A copied track has to name the copy as its asset, not the composition it was copied from.
  EXPECT_EQ(copy->tracks()[0]->asset(), copy);
  EXPECT_TRUE(copy->isReadable());
}

}  // namespace
}  // namespace media

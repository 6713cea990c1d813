/*
 * Checks the derived values of a video clip and of its slow-motion variant: lengths after a speed
 * change, quad and texture corners, orientation, and time mapping around a slowed section. Assets
 * are built in memory from a composition with one video track, so the tests name no media file.
 * The slow-motion tests share a fixture whose clip runs 10 s with a section from 2 to 4 s.
 */
#include "reelforge/model/video_property.h"

#include <gtest/gtest.h>

#include "platform/media/composition.h"

namespace {

using namespace reelforge;
using core::Time;
using core::TimeRange;

std::shared_ptr<media::Asset> assetWithTrack(core::Size size, core::AffineTransform transform) {
  // A mutable composition is itself an asset, so one track with a size and a transform is enough
  // for the code under test.
  auto composition = media::MutableComposition::composition();
  auto track = composition->addMutableTrack(media::MediaType::Video);
  track->setNaturalSize(size);
  track->setPreferredTransform(transform);
  return composition;
}

// A quarter turn: read as a, b, c, d, tx, ty it maps (x, y) to (1080 - y, x), and the 1080 moves a
// turned 1920 x 1080 frame back to non-negative coordinates.
const core::AffineTransform kPortrait{0, 1, -1, 0, 1080, 0};

TEST(VideoPropertyTest, SpeedDivisorSetsTheTimelineLength) {
  VideoProperty v;
  v.timeStart = Time::zero();
  v.timeEnd = Time::make(10, 1);
  v.timeDuration = v.timeEnd - v.timeStart;
  v.setTimeSpeedDivisor(Time::make(10, 10));
  EXPECT_EQ(v.timeDurationSpeedAdjusted, Time::make(10, 1));
  EXPECT_EQ(v.timeDurationSpeedAdjusted.timescale, 10);  // value and timescale both times 10
  EXPECT_TRUE(v.boolIsPropertyChanged);
  v.setTimeSpeedDivisor(Time::make(1, 2));
  EXPECT_EQ(v.timeDurationSpeedAdjusted, Time::make(20, 1));
  EXPECT_EQ(v.timeDurationWithTranx, Time::make(20, 1));
  // An invalid divisor falls back to 1/1, and the length is computed again from timeDuration, not
  // from the 20 s.
  v.setTimeSpeedDivisor(Time::invalid());
  EXPECT_EQ(v.timeSpeedDivisor.value, 1);
  EXPECT_EQ(v.timeSpeedDivisor.timescale, 1);
  EXPECT_EQ(v.timeDurationSpeedAdjusted, Time::make(10, 1));
}

TEST(VideoPropertyTest, QuadFollowsTrackShapeRotationAndOrientation) {
  struct Case {
    core::Size natural;
    core::AffineTransform transform;
    int64_t rotationType;
    std::vector<float> vertices;
    int64_t orientation;
  };
  // 0.5625 is the short side over the long one, 1080 / 1920 or 720 / 1280, once the long side
  // fills the square.
  const Case cases[] = {
      // Landscape in a square: letterboxed.
      {{1920, 1080}, {}, 0, {-1, -0.5625f, 1, -0.5625f, -1, 0.5625f, 1, 0.5625f}, 1},
      // A portrait track swaps once, a quarter turn swaps back: placed as 1920 x 1080.
      {{1920, 1080}, kPortrait, 1, {-1, -0.5625f, 1, -0.5625f, -1, 0.5625f, 1, 0.5625f}, 2},
      // A portrait track alone is pillarboxed.
      {{1920, 1080}, kPortrait, 0, {-0.5625f, -1, 0.5625f, -1, -0.5625f, 1, 0.5625f, 1}, 2},
      {{1080, 1080}, {}, 0, {-1, -1, 1, -1, -1, 1, 1, 1}, 0},
      {{720, 1280}, {}, 0, {-0.5625f, -1, 0.5625f, -1, -0.5625f, 1, 0.5625f, 1}, 2},
  };
  for (const auto& c : cases) {
    VideoProperty v;
    v.avVideoAsset = assetWithTrack(c.natural, c.transform);
    v.rotationType = c.rotationType;
    v.updateOpenglCoordinatesForRenderSize({1080, 1080}, true);
    ASSERT_EQ(v.arrVertexData.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(v.arrVertexData[i], c.vertices[i], 1e-5) << i;
    // Portrait transform (0, 1, -1, 0) is orientation 3.
    std::vector<float> expectedTexture = c.transform == kPortrait ? std::vector<float>{1, 1, 1, 0, 0, 1, 0, 0}
                                                                  : std::vector<float>{0, 1, 1, 1, 0, 0, 1, 0};
    EXPECT_EQ(v.arrTextureData, expectedTexture);
    v.setVideoOrientation();
    EXPECT_EQ(v.intVideoOrentation, c.orientation);
  }

  // Without a texture update only the vertices change; without an asset the quad is from a zero size.
  VideoProperty bare;
  // The nines are a marker that survives only if the texture is left alone.
  bare.arrTextureData = {9, 9, 9, 9, 9, 9, 9, 9};
  bare.updateOpenglCoordinatesForRenderSize({1080, 1080}, false);
  EXPECT_EQ(bare.arrVertexData.size(), 8u);
  EXPECT_EQ(bare.arrTextureData[0], 9);
  bare.setVideoOrientation();
  EXPECT_EQ(bare.intVideoOrentation, 0);
}

TEST(VideoPropertyTest, RotatedQuadTurnsTheTextureOneStep) {
  VideoProperty v;
  v.avVideoAsset = assetWithTrack({100, 100}, {});
  v.updateOpenglCoordinatesForRenderSize({100, 100}, true);
  // Set to non-default values so that the reset to 1 and 0 shows.
  v.flScale = 2;
  v.flOriginX = 5;
  v.updateRotatedOpenglCoordinatesForRenderSize({100, 100});
  // P0..P3 = (0,1) (1,1) (0,0) (1,0) become P1 P3 P0 P2.
  EXPECT_EQ(v.arrTextureData, (std::vector<float>{1, 1, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(v.flScale, 1.0);
  EXPECT_EQ(v.flOriginX, 0);
}

class SlowMoTest : public ::testing::Test {
protected:
  void SetUp() override {
    clip.timeStart = Time::zero();
    clip.timeEnd = Time::make(10, 1);
    clip.timeDuration = Time::make(10, 1);
    // The section and the divisor must be in place before updateSlowMoRange(), which clamps the
    // one and divides by the other.
    clip.setTimeSlowMoRangeActual(TimeRange::make(Time::make(2, 1), Time::make(2, 1)));
    clip.setTimeSlowMoRangeDivisor(Time::make(1, 4));
    clip.updateSlowMoRange();
  }
  SlowMoVideoProperty clip;
};

TEST_F(SlowMoTest, MapsBetweenSlowedAndSourceTime) {
  EXPECT_EQ(clip.timeDurationSlowMo, Time::make(16, 1));
  // The section lasts 8 s when slowed and so spans 2 to 10: 4 gives 2 + 2/4 = 2.5, the edge 10
  // gives 4, and 14 gives 4 + 4 = 8.
  const std::pair<int, double> slowedToSource[] = {{1, 1}, {2, 2}, {4, 2.5}, {10, 4}, {14, 8}};
  for (auto [t, expected] : slowedToSource)
    EXPECT_DOUBLE_EQ(clip.getActualThumbTimeFor(Time::make(t, 1)).seconds(), expected) << t;
  // The other way, 3 gives 2 + 4 = 6, the edge 4 gives 2 + 8 = 10, and 5 gives 10 + 1 = 11.
  const std::pair<int, double> sourceToSlowed[] = {{1, 1}, {3, 6}, {4, 10}, {5, 11}};
  for (auto [t, expected] : sourceToSlowed)
    EXPECT_DOUBLE_EQ(clip.getTimeFromSlowMoToNormal(Time::make(t, 1)).seconds(), expected) << t;
}

TEST_F(SlowMoTest, SectionFollowsTheTrim) {
  clip.timeStart = Time::make(3, 1);
  clip.updateSlowMoRange();
  EXPECT_EQ(clip.timeSlowMoRange, TimeRange::make(Time::make(3, 1), Time::make(1, 1)));
  // The section ends at 4 s, before the new start, so nothing of it remains in the trim.
  clip.timeStart = Time::make(5, 1);
  clip.updateSlowMoRange();
  EXPECT_EQ(clip.timeSlowMoRange, TimeRange::make(Time::zero(), Time::zero()));
  EXPECT_EQ(clip.timeDurationSlowMo, Time::make(5, 1));  // the trimmed length
  // An invalid range changes nothing.
  clip.setTimeSlowMoRange(TimeRange::invalid());
  EXPECT_EQ(clip.timeSlowMoRange, TimeRange::make(Time::zero(), Time::zero()));
}

}  // namespace

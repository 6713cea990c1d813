/*
 * Checks what the two factories put into the engine fields and that records and the offset survive
 * a trip through their setters and getters. Times are built on a 600 timescale by a small helper,
 * and a default TrackInfo serves as the expected value wherever nothing was set.
 */
#include "reelforge/model/facade/mrw_video_composition_instruction.h"

#include <cstring>

#include <gtest/gtest.h>

namespace reelforge {
namespace {

// Both arguments are ticks of 1/600 s, so range(600, 1200) starts at 1 s and lasts 2 s.
core::TimeRange range(int64_t start, int64_t duration) {
  return core::TimeRange::make(core::Time::make(start, 600), core::Time::make(duration, 600));
}

TEST(MRWVideoCompositionInstruction, ConstructorsSetTheEngineFields) {
  auto transition = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs({1, 4, 5}, range(0, 6000));
  EXPECT_EQ(transition->requiredSourceTrackIDs(), (std::vector<int32_t>{1, 4, 5}));
  EXPECT_EQ(transition->passthroughTrackID(), 0);
  EXPECT_TRUE(transition->containsTweening());
  EXPECT_TRUE(transition->enablePostProcessing());
  EXPECT_EQ(transition->timeRange(), range(0, 6000));
  EXPECT_EQ(transition->compositionTimeOffset(), core::Time::zero());
  EXPECT_EQ(transition->foregroundTrackInfo(), TrackInfo{});

  auto passThrough = MRWVideoCompositionInstruction::initPassThroughTrackID(3, range(600, 1200));
  EXPECT_TRUE(passThrough->requiredSourceTrackIDs().empty());
  EXPECT_EQ(passThrough->passthroughTrackID(), 3);
  EXPECT_FALSE(passThrough->containsTweening());
  EXPECT_TRUE(passThrough->enablePostProcessing());
}

TEST(MRWVideoCompositionInstruction, RecordsReadBackByteForByte) {
  auto instruction = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs({1}, range(0, 600));
  TrackInfo info{};
  info.trackId = 7;
  info.trackNaturalSize = {1920, 1080};
  info.vertexData = {-1.0f, -0.5625f, 1.0f, -0.5625f, -1.0f, 0.5625f, 1.0f, 0.5625f};
  info.textureData = {0, 1, 1, 1, 0, 0, 1, 0.1f};
  info.trackOrientation = 3;
  info.isPortrait = true;
  info.intIndex = 2;
  info.kanbanScaleStart = 1.3;
  instruction->setForegroundTrackInfo(info);
  // Two records are set and the background is left alone, so an accessor wired to the wrong field
  // would show up below.
  instruction->setHumanMaskTrackInfo(info);
  TrackInfo back = instruction->foregroundTrackInfo();
  EXPECT_EQ(back, info);
  // Float equality treats 0 and -0 as the same, so the bytes are compared as well.
  EXPECT_EQ(std::memcmp(back.vertexData.data(), info.vertexData.data(), sizeof(info.vertexData)), 0);
  EXPECT_EQ(instruction->humanMaskTrackInfo(), info);
  EXPECT_EQ(instruction->backgroundTrackInfo(), TrackInfo{});
  instruction->setCompositionTimeOffset(core::Time::make(2, 1));
  // Set as 2/1 and expected as 1200/600: times compare by value, not by timescale.
  EXPECT_EQ(instruction->compositionTimeOffset(), core::Time::make(1200, 600));
}

}  // namespace
}  // namespace reelforge

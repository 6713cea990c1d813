#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/effects/effect_selector.h"
#include "reelforge/compositor/drawer_test_support.h"

namespace reelforge {
namespace {

using namespace testing;

class EffectSelectorFrames : public ::testing::Test {
protected:
  void SetUp() override {
    VideoEditingConstants::setVideoRenderSize({64, 36});
    frame = textureOf(testPicture(64, 36, 3));
    mask = textureOf(testPicture(32, 32, 5));
    image = textureOf(testPicture(48, 48, 9, true));
    core::setLogCapture([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    core::setLogCapture({});
    MetalSharedItem::shared()->flushCommandQueue();  // nothing left running at exit
  }

  bool apply(int64_t effect, int64_t frameNumber, bool image1 = true, bool image2 = true) {
    out = renderTarget(64, 36);
    return selector.applyEffect(effect, mask, frame, core::Time::make(frameNumber, 30), image1 ? image : nullptr,
                                image2 ? image : nullptr, out);
  }
  bool logged(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
  // The time of the history entry k places back, in 30ths of a second.
  int64_t timeAt(int64_t k) const { return selector.getPrevTextureAt(k)->frameTime.convertScale(30).value; }

  EffectSelector selector;
  std::shared_ptr<gpu::Texture> frame, mask, image, out;
  std::vector<std::string> lines;
};

TEST_F(EffectSelectorFrames, HistoryKeepsTwelveContiguousFramesAndStartsAfreshOnAGapOrASeek) {
  const int64_t clone = rawValue(EffectType::clone);
  for (int64_t f = 0; f < 12; ++f) apply(clone, f);
  EXPECT_EQ(selector.historySize(), 12);
  // The 13th frame is exactly 12/30 s after the oldest: kept, and the oldest leaves.
  apply(clone, 12);
  EXPECT_EQ(selector.historySize(), 12);
  EXPECT_EQ(timeAt(12), 1);
  EXPECT_EQ(timeAt(1), 12);
  EXPECT_EQ(timeAt(3), 10);
  EXPECT_EQ(timeAt(6), 7);
  // A frame 2/30 s after the newest of a full history: the oldest is more than 12/30 s back.
  apply(clone, 14);
  EXPECT_EQ(selector.historySize(), 1);
  // The same time again is a frame rendered twice: no clearing.
  apply(clone, 14);
  EXPECT_EQ(selector.historySize(), 2);
  EXPECT_EQ(timeAt(1), 14);
  EXPECT_EQ(timeAt(2), 14);
  apply(clone, 15);
  apply(clone, 16);
  // Back in time: only the new frame remains, and it stands in for every earlier entry.
  apply(clone, 3);
  EXPECT_EQ(selector.historySize(), 1);
  EXPECT_EQ(timeAt(1), 3);
  EXPECT_EQ(timeAt(6), 3);
  EXPECT_EQ(timeAt(12), 3);
}

TEST_F(EffectSelectorFrames, HistoryCopiesHaveTheSmallerRenderSize) {
  VideoEditingConstants::setVideoRenderSize({1920, 1080});
  apply(rawValue(EffectType::pinkEcho), 0);
  auto entry = selector.getPrevTextureAt(1);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->frameTexture->width(), 640);
  EXPECT_EQ(entry->frameTexture->height(), 360);
  EXPECT_EQ(entry->maskTexture->width(), 640);
  VideoEditingConstants::setVideoRenderSize({1080, 1920});
  apply(rawValue(EffectType::pinkEcho), 1);
  EXPECT_EQ(selector.getPrevTextureAt(1)->maskTexture->height(), 640);
}

// A frame whose history copy cannot be made (here: a render size without area) is left out of
// the history with a log line; the entries before it stay, and the next frame joins them.
TEST_F(EffectSelectorFrames, AFrameWithoutAHistoryCopyIsLeftOutAndTheHistoryGoesOn) {
  const int64_t clone = rawValue(EffectType::clone);
  apply(clone, 0);
  apply(clone, 1);
  VideoEditingConstants::setVideoRenderSize({0, 0});
  lines.clear();
  apply(clone, 2);
  EXPECT_TRUE(logged("Frame at 0.067 s left out of the effect history: no copy could be made"));
  EXPECT_EQ(selector.historySize(), 2);
  VideoEditingConstants::setVideoRenderSize({64, 36});
  apply(clone, 3);
  EXPECT_EQ(selector.historySize(), 3);
  EXPECT_EQ(timeAt(1), 3);
  EXPECT_EQ(timeAt(2), 1);
}

TEST_F(EffectSelectorFrames, DispatchDrawsOrLogsTheMissingImage) {
  struct Row {
    int64_t effect;
    bool image1, image2;
    bool draws;
    const char* message;  // logged when nothing is drawn
  };
  const Row rows[] = {
      {rawValue(EffectType::clone), false, false, true, nullptr},
      {rawValue(EffectType::pinkEcho), false, false, true, nullptr},
      {rawValue(EffectType::outlines1), true, false, false, "Effect Frame Texture not found"},
      {rawValue(EffectType::outlines2), true, true, true, nullptr},
      {rawValue(EffectType::orbs3), true, false, false, "Effect Frame Tex Back or Front not found..."},
      {rawValue(EffectType::orbs1), true, true, true, nullptr},
      {rawValue(EffectType::pinkGlow), false, true, false, "Effect Frame Texure not found..."},
      {rawValue(EffectType::polygon), false, false, false, "Effect Frame Texure not found..."},
      {rawValue(EffectType::disco), true, false, true, nullptr},
      {rawValue(EffectType::goldGrain), true, false, true, nullptr},
      {rawValue(EffectType::streak), true, false, true, nullptr},
      {rawValue(EffectType::stars), true, false, true, nullptr},
      {19, true, true, false, "NO Effect Selected for apply"},
      {-1, true, true, false, "NO Effect Selected for apply"},
  };
  int64_t f = 0;
  for (const auto& row : rows) {
    lines.clear();
    const int64_t before = selector.historySize();
    EXPECT_EQ(apply(row.effect, f++, row.image1, row.image2), row.draws) << row.effect;
    if (row.message) EXPECT_TRUE(logged(row.message)) << row.effect;
    // Every call adds its frame, drawn or not.
    EXPECT_EQ(selector.historySize(), std::min<int64_t>(before + 1, EffectSelector::kHistoryLength)) << row.effect;
  }
}

}  // namespace
}  // namespace reelforge

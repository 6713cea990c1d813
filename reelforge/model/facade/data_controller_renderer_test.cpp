#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "reelforge/model/facade/data_controller.h"

namespace reelforge {
namespace {

core::Time s(double seconds) { return core::Time::makeWithSeconds(seconds, 600); }

class DataControllerRendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    dc_ = DataController::sharedInstance();
    dc_->removeAllMediaProperty();
    dc_->clearAllAIFilters();
    dc_->setSelectedMediaCellIndex(0);
  }
  void TearDown() override {
    dc_->removeAllMediaProperty();
    dc_->clearAllAIFilters();
    dc_->publishRenderState();
  }
  VideoPropertyPtr append() {
    auto clip = std::make_shared<VideoProperty>();
    dc_->addTransitionProperty(CoreData::getNoneTransitionProperty());
    dc_->addMediaProperty(clip);
    return clip;
  }
  static TrackInfo at(int64_t index) {
    TrackInfo info;
    info.intIndex = index;
    return info;
  }
  std::shared_ptr<DataController> dc_;
};

TEST_F(DataControllerRendererTest, LaterRangesWinAndAnEffectZeroBlanksWhatIsUnder) {
  EXPECT_EQ(dc_->getFilterInfoForTime(s(1)).effect, -1);  // no ranges
  EXPECT_EQ(dc_->getFilterInfoForTime(s(1)).category, -1);
  EXPECT_EQ(dc_->getFilterInfoForTime(s(1)).start, core::Time::zero());
  dc_->setAIFilterTimeRanges({{s(0), core::Time::positiveInfinity(), 4, 1}, {s(2), s(5), 0, 1}});
  EXPECT_EQ(dc_->getFilterInfoForTime(s(1)).effect, 4);
  EXPECT_EQ(dc_->getFilterInfoForTime(s(3)).effect, 0);
  EXPECT_EQ(dc_->getFilterInfoForTime(s(5)).effect, 4);  // the end is not in the range
}

// The rendering queue sees a choice made after the build, without a rebuild.
TEST_F(DataControllerRendererTest, ChoicesMadeAfterTheBuildReachTheNextFrame) {
  append();
  append();
  dc_->publishRenderState();
  EXPECT_FALSE(dc_->isGlitchAppliedForTrackInfo(at(1)));
  dc_->setSelectedMediaCellIndex(1);
  dc_->updateVideoPropertyWithAppliedGLitchFilter(7);
  EXPECT_TRUE(dc_->isGlitchAppliedForTrackInfo(at(1)));
  EXPECT_EQ(dc_->getGlitchFilterIndexForTrackInfo(at(1)), 7);
  EXPECT_EQ(dc_->getGlitchFilterIndexForTrackInfo(at(0)), 0);

  dc_->updateAllVideoPropertyWithAppliedFilterCategory(2, 5);
  EXPECT_EQ(dc_->getFilterCategoryForTrackInfo(at(0)), 2);
  EXPECT_EQ(dc_->getFilterIndexForTrackInfo(at(1)), 5);
  EXPECT_FALSE(dc_->isGlitchAppliedForTrackInfo(at(1)));  // a lookup filter replaces the glitch

  // A record changed directly is seen once published.
  dc_->getVideoPropertyOfIndex(0)->isAIApplied = true;
  dc_->getVideoPropertyOfIndex(0)->intAIFilter = 3;
  EXPECT_FALSE(dc_->isAIAppliedForTrackInfo(at(0)));
  dc_->publishRenderState();
  EXPECT_TRUE(dc_->isAIAppliedForTrackInfo(at(0)));
  EXPECT_EQ(dc_->getAIEffectIndexForTrackInfo(at(0)), 3);
}

// Every change of the media list reaches the renderer without a build or an explicit publish: a
// restored clip carries its glitch from the start, and indexes follow inserts, swaps and removals.
TEST_F(DataControllerRendererTest, EveryMediaListChangeReachesTheRenderer) {
  auto withGlitch = [](int64_t g) {
    auto clip = std::make_shared<VideoProperty>();
    clip->intGlitchFilter = g;
    clip->isGlitchApplied = true;
    return clip;
  };
  auto glitches = [&] {
    std::vector<int64_t> out;
    for (int32_t i = 0; i < dc_->getMediaPropertyCount(); ++i)
      out.push_back(dc_->getGlitchFilterIndexForTrackInfo(at(i)));
    return out;
  };
  dc_->addMediaProperty(withGlitch(3));  // restored before its first build
  EXPECT_EQ(glitches(), (std::vector<int64_t>{3}));
  dc_->addVideoPropertyWith(withGlitch(4));
  EXPECT_EQ(glitches(), (std::vector<int64_t>{3, 4}));
  dc_->insertMediaProperty(withGlitch(5), 0);
  EXPECT_EQ(glitches(), (std::vector<int64_t>{5, 3, 4}));
  dc_->swapMediaPropertyFirstIndex(0, 2);  // the store moves the first record to the second index
  EXPECT_EQ(glitches(), (std::vector<int64_t>{3, 4, 5}));
  dc_->setSelectedMediaCellIndex(1);
  dc_->copySelectedMedia();
  EXPECT_EQ(glitches(), (std::vector<int64_t>{3, 4, 4, 5}));
  dc_->removeMediaPropertyByIndex(0);
  EXPECT_EQ(glitches(), (std::vector<int64_t>{4, 4, 5}));
  EXPECT_EQ(dc_->getGlitchFilterIndexForTrackInfo(at(3)), 0);  // the removed tail answers nothing
  dc_->removeAllMediaProperty();
  EXPECT_EQ(dc_->getGlitchFilterIndexForTrackInfo(at(0)), 0);
}

// The renderer asks from the rendering queue, or while being made on an export worker, as the main
// thread edits: it reads only what was published (checked by the thread-sanitizer build).
TEST_F(DataControllerRendererTest, RendererQuestionsWhileTheMainThreadEdits) {
  const core::Size before = dc_->getRenderSize();
  append()->isFilterApplied = true;
  dc_->publishRenderState();
  std::thread renderer([this] {
    for (int i = 0; i < 200; ++i) {
      (void)dc_->getGlitchFilterIndexForTrackInfo(at(i % 3));
      (void)dc_->getFilterInfoForTime(s(i % 4));
      (void)dc_->getRenderSize();
      dc_->cacheFilterTextures();
    }
  });
  for (int i = 0; i < 20; ++i) {
    append()->isFilterApplied = true;
    dc_->setAIFilterTimeRanges({{s(0), s(2), i, 1}});
    dc_->setDynamicRenderSize({double(320 + i), 240});
    dc_->publishRenderState();
  }
  renderer.join();
  EXPECT_EQ(dc_->getRenderSize(), (core::Size{339, 240}));
  dc_->setDynamicRenderSize(before);
}

TEST_F(DataControllerRendererTest, IndexWithoutAClipAnswersZero) {
  append()->intGlitchFilter = 4;
  dc_->getVideoPropertyOfIndex(0)->isGlitchApplied = true;
  dc_->publishRenderState();
  for (int64_t index : {int64_t{1}, int64_t{-1}, int64_t{99}}) {
    EXPECT_EQ(dc_->getGlitchFilterIndexForTrackInfo(at(index)), 0);
    EXPECT_FALSE(dc_->isGlitchAppliedForTrackInfo(at(index)));
    EXPECT_EQ(dc_->getFilterCategoryForTrackInfo(at(index)), 0);
    EXPECT_EQ(dc_->getFilterIndexForTrackInfo(at(index)), 0);
  }
  EXPECT_EQ(dc_->getGlitchFilterIndexForTrackInfo(at(0)), 4);
}

TEST_F(DataControllerRendererTest, SwitchesGoThroughTheInstalledHooks) {
  Image seen = nullptr;
  int lookups = 0;
  bool mask = false;
  DataController::RenderResourceHooks hooks;
  hooks.setLookUpImage = [&](const Image& image) {
    seen = image;
    ++lookups;
  };
  hooks.shouldEnableHumanMask = [&](bool enable) { mask = enable; };
  DataController::setRenderResourceHooks(hooks);
  auto picture = media::PixelBuffer::create(2, 2);
  dc_->setLookUpImage(picture);
  EXPECT_EQ(seen, picture);
  dc_->resetByDataController();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(lookups, 2);
  dc_->shouldEnableHumanMaskGeneration(true);
  EXPECT_TRUE(mask);
  DataController::setRenderResourceHooks({});
  dc_->shouldEnableHumanMaskGeneration(false);  // no hook: nothing happens
  EXPECT_TRUE(mask);
}

}  // namespace
}  // namespace reelforge

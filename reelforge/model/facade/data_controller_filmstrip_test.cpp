#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/media/asset.h"
#include "platform/ui/application.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "reelforge/model/facade/data_controller.h"
#include "testsupport/main_queue_wait.h"
#include "testsupport/media_fixtures.h"

namespace reelforge {
namespace {

class FilmstripTest : public ::testing::Test {
protected:
  void SetUp() override { core::Clock::useVirtual(); }
  void TearDown() override { core::Clock::useReal(); }

  static std::shared_ptr<media::Asset> asset(const std::string& path) {
    EXPECT_FALSE(path.empty()) << "ffmpeg could not make a fixture";
    return media::Asset::assetWithPath(path);
  }
  static std::vector<std::shared_ptr<ui::Layer>> slots(const ui::View& view) { return view.layer()->sublayers(); }
  static bool allShown(const ui::View& view) {
    for (auto& l : slots(view))
      if (l->opacity() != 1.0 || !l->contents()) return false;
    return true;
  }
  std::shared_ptr<DataController> dc_ = DataController::sharedInstance();
};

// Three slots on a 300 x 50 view: laid out at once, transparent until their picture arrives on
// the main thread, each at most 600 x 300 pixels at screen scale 2; a second strip replaces them.
TEST_F(FilmstripTest, SlotsFadeInWithTheirPicturesAndASecondStripReplacesTheFirst) {
  auto clip = asset(testsupport::patternClip("filmstrip6.mp4", 6, -1, "320x180"));
  auto view = std::make_shared<ui::View>(core::Rect{0, 0, 300, 50});
  ASSERT_TRUE(dc_->generateThumbnailOnView(view, clip, core::Time::zero(), core::Time::make(6, 1), 3));
  auto layers = slots(*view);
  ASSERT_EQ(layers.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(layers[i]->frame(), (core::Rect{100.0 * i, 0, 100, 50}));
    EXPECT_EQ(layers[i]->opacity(), 0.0);
    EXPECT_EQ(layers[i]->contentsGravity(), ui::ContentsGravity::ResizeAspectFill);
  }
  ASSERT_TRUE(testsupport::drainMainQueueUntil([&] { return allShown(*view); }));
  const double scale = ui::Screen::main().scale();
  for (auto& l : slots(*view)) {
    EXPECT_LE(l->contents()->pixelWidth(), 100 * scale * 3);
    EXPECT_LE(l->contents()->pixelHeight(), 50 * scale * 3);
  }

  ASSERT_TRUE(dc_->generateThumbnailOnView(view, clip, core::Time::zero(), core::Time::make(11, 1), 0));
  EXPECT_EQ(slots(*view).size(), 4u);  // 11 s of landscape video: four pictures, the old three gone
  EXPECT_TRUE(testsupport::drainMainQueueUntil([&] { return allShown(*view); }));
}

// A file without pictures still gets its slots (count from the length), all left transparent.
TEST_F(FilmstripTest, AFileWithoutVideoLeavesEverySlotTransparent) {
  auto sound = asset(testsupport::tone("filmstrip-tone.m4a", 6, 440));
  auto view = std::make_shared<ui::View>(core::Rect{0, 0, 200, 40});
  ASSERT_TRUE(dc_->generateThumbnailOnView(view, sound, core::Time::zero(), core::Time::make(6, 1), 0));
  ASSERT_EQ(slots(*view).size(), 2u);  // 6 / 2.75 = 2, rest 0.5 s
  testsupport::drainMainQueueUntil([] { return false; }, 1.0);
  for (auto& l : slots(*view)) EXPECT_EQ(l->opacity(), 0.0);
}

// The gradient goes behind what the view already shows, red at the top to blue at the bottom.
TEST_F(FilmstripTest, AGradientBackgroundGoesBehindEverythingOnTheView) {
  auto view = std::make_shared<ui::View>(core::Rect{0, 0, 40, 100});
  auto badge = std::make_shared<ui::View>(core::Rect{0, 40, 10, 20});
  badge->setBackgroundColor(ui::Color{0, 1, 0, 1});
  view->addSubview(badge);
  dc_->setGradientColor(ui::Color{1, 0, 0, 1}, ui::Color{0, 0, 1, 1}, view);
  ASSERT_EQ(view->layer()->sublayers().front()->frame(), view->bounds());
  auto image = view->snapshotImage(true, 1);
  ASSERT_TRUE(image);
  const ui::Color top = image->pixel(30, 1), bottom = image->pixel(30, 98), badgePixel = image->pixel(5, 50);
  EXPECT_GT(top.red, 0.9);
  EXPECT_LT(top.blue, 0.1);
  EXPECT_GT(bottom.blue, 0.9);
  EXPECT_LT(bottom.red, 0.1);
  EXPECT_GT(badgePixel.green, 0.9);  // the subview stays in front
}

}  // namespace
}  // namespace reelforge

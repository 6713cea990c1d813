#include "app/music/mrw_music_wave_manager.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/test_support.h"
#include "testsupport/media_fixtures.h"

namespace sonvelle {
namespace {

// Records whose URL names no file (so no render ever arrives by itself) and whose asset is a
// real 10 s track; renders are delivered by hand on the virtual clock.
class WaveManagerTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ui::ViewController>());
    root = window->rootViewController()->view();
    manager = std::make_shared<MRWMusicWaveManager>();
    manager->isNotchIPhone = [this] { return notch; };
    music.url = core::URL::fileURL("/nonexistent/song.mp3");
    music.avMusicAsset = media::Asset::assetWithPath(testsupport::tone("ten.m4a", 10, 440));
    music.timeStart = core::Time::makeWithSeconds(2, 600);
    music.timeDuration = core::Time::makeWithSeconds(4, 600);
  }

  std::shared_ptr<ui::View> container(double width, double height) {
    auto c = std::make_shared<ui::View>(core::Rect::make(10, 100, width, height));
    root->addSubview(c);
    return c;
  }
  static std::vector<std::shared_ptr<WQWaveformView>> waves(const ui::View& c) {
    std::vector<std::shared_ptr<WQWaveformView>> out;
    for (const auto& v : c.subviews())
      if (auto w = std::dynamic_pointer_cast<WQWaveformView>(v)) out.push_back(w);
    return out;
  }
  static int spinners(const ui::View& c) {
    int n = 0;
    for (const auto& v : c.subviews()) n += std::dynamic_pointer_cast<ui::ActivityIndicatorView>(v) != nullptr;
    return n;
  }
  // What the view's render would do when it arrives: start (alpha 0), then apply an image.
  static void deliverRender(WQWaveformView& view) {
    auto op = WQWaveformRenderOperation::make(view.audioContext(), {30, 20}, WQSampleRange{0, 1},
                                              {WQWaveformType::linear(), ui::Color::whiteColor(), 2}, nullptr);
    view.setInProgressWaveformRenderOperation(op);
    if (auto d = view.delegate.lock()) d->waveformViewWillRender(view);
    view.applyRenderResult(op, ui::Image::filled(60, 40, ui::Color::whiteColor(), 2));
  }

  std::shared_ptr<ui::View> root;
  std::shared_ptr<MRWMusicWaveManager> manager;
  reelforge::MusicProperty music;
  bool notch = false;
};

TEST_F(WaveManagerTest, OneTrackInTwoRowsBeforeAndAfterTheCache) {
  auto rowA = container(200, 40), rowB = container(200, 40);
  manager->showTrimmedMusicWaveForViewContainer(rowA, music);
  manager->showTrimmedMusicWaveForViewContainer(rowB, music);
  idle();
  auto a = waves(*rowA), b = waves(*rowB);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(a[0], b[0]);  // not cached yet: each row renders its own
  EXPECT_EQ(a[0]->tag(), MRWMusicWaveManager::kTrimmedTag);
  // 200 points stand for the 4 used seconds of 10: 500 wide, moved left by 2 s, middle on the bottom.
  EXPECT_EQ(a[0]->frame(), core::Rect::make(-100, 5, 500, 70));
  EXPECT_TRUE(rowA->clipsToBounds());
  EXPECT_FALSE(a[0]->isUserInteractionEnabled());

  deliverRender(*a[0]);
  EXPECT_EQ(a[0]->alpha(), 0);
  advance(0.99);
  EXPECT_EQ(a[0]->alpha(), 0);
  EXPECT_EQ(spinners(*rowA), 1);
  EXPECT_TRUE(manager->dictWavesEditView.empty());
  advance(0.01);
  EXPECT_EQ(spinners(*rowA), 0);
  EXPECT_EQ(spinners(*rowB), 1);
  ASSERT_EQ(manager->dictWavesEditView.size(), 1u);
  advance(0.25);
  EXPECT_DOUBLE_EQ(a[0]->alpha(), 0.5);

  // After the cache: a faded copy that shows the source's picture and renders nothing.
  auto rowC = container(100, 40);
  manager->showTrimmedMusicWaveForViewContainer(rowC, music);
  auto c = waves(*rowC);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]->tag(), MRWMusicWaveManager::kCopyTag);
  EXPECT_FALSE(c[0]->audioURL());
  EXPECT_EQ(c[0]->alpha(), 0.5);
  EXPECT_TRUE(MRWMusicWaveManager::hasRenderedImage(*c[0]));
  EXPECT_EQ(c[0]->frame(), core::Rect::make(-100, 5, 500, 70));  // the cached view's width
}

TEST_F(WaveManagerTest, FullTrackHeightFollowsTheContainer) {
  struct Case {
    double height;
    bool notch;
    double waveHeight;
  };
  for (const Case& k :
       {Case{61, false, 100}, Case{60, false, 100}, Case{60, true, 90}, Case{40, false, 60}, Case{120, true, 100}}) {
    notch = k.notch;
    auto c = container(300, k.height);
    manager->showFullWaveFor(c, music);
    auto w = waves(*c);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0]->frame().height(), k.waveHeight) << k.height;
    EXPECT_EQ(w[0]->center().y, k.height) << k.height;  // the middle line on the bottom edge
    EXPECT_EQ(w[0]->tag(), MRWMusicWaveManager::kFullTrackTag);
    // The same file again moves the one view here.
    auto again = container(300, k.height);
    manager->showFullWaveFor(again, music);
    EXPECT_TRUE(waves(*c).empty());
    EXPECT_EQ(waves(*again).front(), w[0]);
  }
}

TEST_F(WaveManagerTest, RemovingBeforeTheRenderLeavesTheSpinner) {
  auto c = container(300, 60);
  manager->showFullWaveFor(c, music);
  EXPECT_EQ(spinners(*c), 1);
  manager->removeWaveFrom(*c);
  EXPECT_TRUE(waves(*c).empty());
  EXPECT_EQ(spinners(*c), 1);
}

TEST_F(WaveManagerTest, RecordsWithoutALengthGetNoWave) {
  auto c = container(200, 40);
  std::vector<std::string> lines;
  core::setLogCapture([&](std::string_view l) { lines.emplace_back(l); });
  const auto duration = music.timeDuration;
  music.timeDuration = core::Time::zero();
  manager->showTrimmedMusicWaveForViewContainer(c, music);
  music.timeDuration = duration;
  auto asset = std::move(music.avMusicAsset);
  manager->showTrimmedMusicWaveForViewContainer(c, music);
  music.avMusicAsset = asset;
  music.url.reset();
  manager->showTrimmedMusicWaveForViewContainer(c, music);
  manager->showFullWaveFor(c, music);
  core::setLogCapture(nullptr);
  EXPECT_TRUE(waves(*c).empty());
  EXPECT_EQ(lines.size(), 4u);
}

}  // namespace
}  // namespace sonvelle

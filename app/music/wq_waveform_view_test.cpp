/*
 * Tests the waveform view at two levels. Most tests put stub render operations into the view's two
 * slots by hand and drive gestures on the virtual clock, so that window, image and highlight
 * positions can be checked as exact numbers. The last test sends a generated sound file through
 * loading and rendering on real worker threads, then inspects the pixels and the order of the
 * delegate calls. The fixture's 10000 frames over 300 points give 0.03 points a frame, and nearly
 * all the expected positions follow from that ratio.
 */
#include "app/music/wq_waveform_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "app/music/waveform_reducer.h"
#include "platform/core/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

using State = WQWaveformView::RenderCacheState;

}  // namespace

// Lets GoogleTest print ranges in failure messages. It is found by argument-dependent lookup,
// which does not look into an unnamed namespace, so it has to stand outside the one used for the
// tests.
void PrintTo(const WQSampleRange& r, std::ostream* os) { *os << "[" << r.lowerBound << ", " << r.upperBound << ")"; }

namespace {

constexpr int64_t kFile = 100000;

// A 300 x 100 view over a file of 100000 frames, zoomed to [40000, 50000), on the virtual clock.
// Its context names no file, so a render it starts finishes with no image.
class WaveformViewTest : public ui::testing::UITest {
protected:
  // The context goes in before the window because setting a context resets the view; in the
  // opposite order the zoom would be lost.
  void SetUp() override {
    UITest::SetUp();
    makeWindow(std::make_shared<ui::ViewController>());
    view = WQWaveformView::make(core::Rect::make(0, 0, 300, 100));
    window->rootViewController()->view()->addSubview(view);
    view->setAudioContext(std::make_shared<WQAudioContext>(core::URL::fileURL("/nonexistent.mp3"), kFile, 44100, 2));
    view->setZoomSamples({40000, 50000});
  }

  // A stub operation, never started; by default current for the view above.
  std::shared_ptr<WQWaveformRenderOperation> op(WQSampleRange range = {35000, 55000}, core::Size size = {900, 200},
                                                WQWaveformType type = WQWaveformType::logarithmic(-50),
                                                double scale = 0) {
    // A scale of 0 stands for the main screen's scale. The default size is the view's 300 x 100
    // times the overdraw targets 3 and 2, and the default range is the window widened by half its
    // length on both sides.
    return WQWaveformRenderOperation::make(view->audioContext(), size, range,
                                           {type, ui::Color::whiteColor(), scale ? scale : ui::Screen::main().scale()},
                                           nullptr);
  }

  std::shared_ptr<WQWaveformView> view;
};

TEST_F(WaveformViewTest, EachStalenessTestOnItsOwn) {
  struct Case {
    const char* name;
    std::shared_ptr<WQWaveformRenderOperation> op;
    bool stale;
  };
  // Each row changes one property of a current render, so a failure points at one test. The limits
  // come from the view's defaults: a window of 10000 frames needs 0.1 x 10000 = 1000 more on each
  // side and allows 3 x 10000 = 30000. Sizes may run from 450 to 1500 wide and from 100 to 300
  // high. Values exactly on a limit pass, and one unit beyond it is stale.
  const std::vector<Case> cases = {
      {"current", op(), false},
      {"type", op({35000, 55000}, {900, 200}, WQWaveformType::linear()), true},
      {"noise floor", op({35000, 55000}, {900, 200}, WQWaveformType::logarithmic(-40)), true},
      {"scale", op({35000, 55000}, {900, 200}, WQWaveformType::logarithmic(-50), 7), true},
      {"misses the required bleed", op({39500, 55000}), true},
      {"just the required bleed", op({39000, 51000}), false},
      {"beyond the allowed bleed", op({9999, 55000}), true},
      {"just the allowed bleed", op({10000, 80000}), false},
      {"too short", op({35000, 55000}, {900, 99}), true},
      {"tallest allowed", op({35000, 55000}, {900, 300}), false},
      {"too narrow", op({35000, 55000}, {449, 200}), true},
      {"too wide", op({35000, 55000}, {1501, 200}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(view->isRenderStale(*c.op), c.stale) << c.name;
}

TEST_F(WaveformViewTest, CacheTable) {
  using S = WQWaveformView::Staleness;
  // The stale operation spans the whole file: it starts at 0, before the 10000 that the allowed
  // bleed reaches down to for this window.
  auto make = [&](S s) -> std::shared_ptr<WQWaveformRenderOperation> {
    if (s == S::absent) return nullptr;
    return s == S::current ? op() : op({0, kFile});
  };
  struct Row {
    S progress, cached;
    State answer;
  };
  // The nine rows cover every pair of states. A current cached render decides first: nothing more
  // is needed, and whatever is in progress can be cancelled. Without one, a current render in
  // progress is worth waiting for, and all other pairs need a new render.
  const Row rows[] = {
      {S::absent, S::absent, State::renderNeeded},    {S::absent, S::stale, State::renderNeeded},
      {S::absent, S::current, State::keep},           {S::stale, S::absent, State::renderNeeded},
      {S::stale, S::stale, State::renderNeeded},      {S::stale, S::current, State::keepAndCancel},
      {S::current, S::absent, State::keep},           {S::current, S::stale, State::keep},
      {S::current, S::current, State::keepAndCancel},
  };
  for (const Row& r : rows) {
    view->setInProgressWaveformRenderOperation(make(r.progress));
    view->setCachedWaveformRenderOperation(make(r.cached));
    // The message gives the row as enum numbers, with absent 0, stale 1 and current 2: "1,2" is a
    // stale render in progress beside a current cached one.
    EXPECT_EQ(view->renderCacheState(), r.answer) << int(r.progress) << "," << int(r.cached);
  }
}

TEST_F(WaveformViewTest, ResultsApplyOnlyFromTheInProgressRenderAndAFailureLatches) {
  auto first = op();
  auto second = op();
  view->setInProgressWaveformRenderOperation(first);
  view->setInProgressWaveformRenderOperation(second);
  EXPECT_TRUE(first->isCancelled());
  // The replaced render's result is dropped.
  view->applyRenderResult(first, ui::Image::filled(4, 4, ui::Color::whiteColor()));
  EXPECT_FALSE(view->imageView()->image());
  EXPECT_FALSE(view->cachedWaveformRenderOperation());

  // No image means that the render failed. The operation still becomes the cached one, and the
  // failure flag is set.
  view->applyRenderResult(second, nullptr);
  EXPECT_TRUE(view->renderForCurrentAssetFailed());
  EXPECT_EQ(view->cachedWaveformRenderOperation(), second);
  // Even a window far away renders nothing more for this file.
  view->setZoomSamples({0, 1000});
  view->layoutIfNeeded();
  EXPECT_FALSE(view->inProgressWaveformRenderOperation());
  // The window [0, 1000) lies outside the cached [35000, 55000), so staleness alone would ask for
  // a render; the failure flag comes first.
  EXPECT_EQ(view->renderCacheState(), State::keepAndCancel);
}

TEST_F(WaveformViewTest, ImagesFollowTheWindowAndTheHighlightIsClipped) {
  // The operation covers [35000, 55000), more than the window, so once it is cached the image has
  // to be wider than the view.
  view->setInProgressWaveformRenderOperation(op());
  // No cached render yet: the image fills the view and a visible highlight covers it all.
  view->setHighlightedSamples(WQSampleRange{0, 42000});
  view->layoutIfNeeded();
  EXPECT_EQ(view->imageView()->frame(), core::Rect::make(0, 0, 300, 100));
  EXPECT_FALSE(view->clipping()->isHidden());
  EXPECT_EQ(view->clipping()->frame(), core::Rect::make(0, 0, 300, 100));

  // With the render cached: its first column sits where frame 35000 falls.
  view->applyRenderResult(view->inProgressWaveformRenderOperation(), ui::Image::filled(4, 4, ui::Color::whiteColor()));
  view->layoutIfNeeded();
  // Frame 35000 lies 5000 before the window's start: -5000 x 0.03 = -150. The render's 20000
  // frames x 0.03 make it 600 wide.
  EXPECT_EQ(view->imageView()->frame(), core::Rect::make(-150, 0, 600, 100));
  // The highlight ends 2000 frames into the window, and 2000 x 0.03 = 60. Its start at frame 0 is
  // cut off at the view's left edge.
  EXPECT_EQ(view->clipping()->frame(), core::Rect::make(0, 0, 60, 100));
  view->setHighlightedSamples(WQSampleRange{0, 45000});
  view->setZoomSamples({41000, 51000});
  view->layoutIfNeeded();
  // Both ends have moved: 45000 - 41000 = 4000 frames, which is 120 points.
  EXPECT_EQ(view->clipping()->frame(), core::Rect::make(0, 0, 120, 100));

  // Wholly outside the window: hidden.
  view->setHighlightedSamples(WQSampleRange{60000, 70000});
  view->layoutIfNeeded();
  EXPECT_TRUE(view->clipping()->isHidden());
}

TEST_F(WaveformViewTest, ScrollingStopsAtBothEnds) {
  view->setInProgressWaveformRenderOperation(op());
  ui::TouchInjector fingers(*window);
  // 10000 frames over 300 points: five drags of 270 points to the right would pass the start.
  for (int i = 0; i < 5; ++i) {
    fingers.pan({{10, 50}, {20, 50}, {290, 50}});
    ui::TouchInjector::wait(1);
  }
  // Each drag moves the window by 270 / 0.03 = 9000 frames, so five ask for 45000 where 40000
  // remain. The window stops at the start and keeps its length of 10000.
  EXPECT_EQ(view->zoomSamples(), (WQSampleRange{0, 10000}));
  for (int i = 0; i < 12; ++i) {
    fingers.pan({{290, 50}, {280, 50}, {10, 50}});
    ui::TouchInjector::wait(1);
  }
  // Twelve drags ask for 108000 frames, more than the 90000 between the two ends.
  EXPECT_EQ(view->zoomSamples(), (WQSampleRange{kFile - 10000, kFile}));
  EXPECT_EQ(view->firstGesture(), WQWaveformView::PressType::none);
}

TEST_F(WaveformViewTest, ZoomingOutPastTheFileClampsToIt) {
  view->setInProgressWaveformRenderOperation(op());
  ui::TouchInjector fingers(*window);
  // The fingers close from 200 points apart to 10, a factor of about 20. That would make a window
  // of some 200000 frames in a file of 100000.
  fingers.pinch({150, 50}, 200, 10);
  EXPECT_EQ(view->zoomSamples(), (WQSampleRange{0, kFile}));
}

struct PanRecorder : WQWaveformViewDelegate {
  int began = 0, ended = 0;
  void waveformDidBeginPanning(WQWaveformView&) override { ++began; }
  void waveformDidEndPanning(WQWaveformView&) override { ++ended; }
};

TEST_F(WaveformViewTest, APanThatBeginsDuringAPinchDoesNothing) {
  view->setInProgressWaveformRenderOperation(op());
  auto recorder = std::make_shared<PanRecorder>();
  // The view holds the delegate weakly, so the local `recorder` is what keeps it alive through the
  // test.
  view->delegate = recorder;
  ui::TouchInjector fingers(*window);
  fingers.down({120, 50}, 0);
  fingers.down({180, 50}, 1);
  // The fingers move apart evenly, from 60 points to 100, so their midpoint stays at 150 and there
  // is no pan yet.
  for (int i = 1; i <= 5; ++i) {  // spread: the pinch begins first
    ui::TouchInjector::wait(0.02);
    fingers.move({120.0 - 4 * i, 50}, 0);
    fingers.move({180.0 + 4 * i, 50}, 1);
  }
  EXPECT_EQ(view->firstGesture(), WQWaveformView::PressType::pinch);
  for (int i = 1; i <= 10; ++i) {  // both fingers slide right: a pan begins, the scale stays 1
    ui::TouchInjector::wait(0.02);
    fingers.move({100.0 + 5 * i, 50}, 0);
    fingers.move({200.0 + 5 * i, 50}, 1);
  }
  // Checks that the pan recognizer really did begin; otherwise the zero counts below would prove
  // nothing.
  EXPECT_EQ(view->panRecognizer()->state(), ui::GestureRecognizerState::Changed);
  EXPECT_EQ(view->firstGesture(), WQWaveformView::PressType::pinch);
  fingers.up(0);
  fingers.up(1);
  EXPECT_EQ(recorder->began, 0);
  EXPECT_EQ(recorder->ended, 0);
  EXPECT_EQ(view->firstGesture(), WQWaveformView::PressType::none);
}

TEST_F(WaveformViewTest, ScrubbingMovesTheHighlightEnd) {
  view->setInProgressWaveformRenderOperation(op());
  // With scrolling off, a pan scrubs instead of moving the window.
  view->doesAllowScroll = false;
  ui::TouchInjector fingers(*window);
  fingers.pan({{10, 50}, {30, 50}, {150, 50}});
  // The drag ends at 150 of 300 points, the middle of the window: 40000 + 5000. The tap at 30
  // points likewise gives 40000 + 1000.
  EXPECT_EQ(view->highlightedSamples(), (WQSampleRange{0, 45000}));
  ui::TouchInjector::wait(1);
  fingers.tap({30, 50});
  EXPECT_EQ(view->highlightedSamples(), (WQSampleRange{0, 41000}));
}

struct LoadRecorder : WQWaveformViewDelegate {
  std::vector<std::string> calls;
  void waveformViewWillLoad(WQWaveformView&) override { calls.push_back("willLoad"); }
  void waveformViewDidLoad(WQWaveformView&) override { calls.push_back("didLoad"); }
  void waveformViewWillRender(WQWaveformView&) override { calls.push_back("willRender"); }
  void waveformViewDidRender(WQWaveformView&) override { calls.push_back("didRender"); }
};

// Painted pixels in one image column.
int painted(const ui::Image& image, int x) {
  int n = 0;
  // The comparison adds 1 for a pixel more than half opaque and 0 for the rest.
  for (int y = 0; y < image.pixelHeight(); ++y) n += image.pixel(x, y).alpha > 0.5;
  return n;
}

// Loads and renders run on real workers: real time passes while the main queue is served.
bool waitOnWorkers(const std::function<bool()>& done) {
  // The deadline uses the real steady clock because the workers do not run on the virtual one. It
  // turns a load that hangs into a failed test after 20 seconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    // Serves the main queue before asking `done`, since the workers' results are applied on the
    // main thread.
    core::Clock::current().runUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A real file through the whole view: two URLs set in a row load only the last, whose render
// (the whole file, three times the view's width and twice its height) shows the tone loud and
// the silence flat; a file that is not audio loads nothing and renders nothing.
TEST_F(WaveformViewTest, ARealFileLoadsTheLastURLAndRendersItsWaveform) {
  const std::string song =
      testsupport::sound("view-tone-silence-tone.mp3", "if(between(t\\,1\\,2)\\,0\\,0.5*sin(2*PI*440*t))", 3.0, 44100);
  const std::string other = testsupport::sound("view-other.mp3", "0.5*sin(2*PI*220*t)", 1.0, 44100);
  ASSERT_FALSE(song.empty());
  ASSERT_FALSE(other.empty());
  auto recorder = std::make_shared<LoadRecorder>();
  view->delegate = recorder;
  auto finished = [&] {
    // The image is part of the condition because both flags can also be false between the end of
    // the load and the start of the render.
    return !view->loadingInProgress() && !view->renderingInProgress() && view->imageView()->image();
  };

  view->setAudioURL(core::URL::fileURL(other));
  view->setAudioURL(core::URL::fileURL(song));
  ASSERT_TRUE(waitOnWorkers([&] {
    view->layoutIfNeeded();
    return finished();
  }));
  ASSERT_TRUE(view->audioContext());
  EXPECT_EQ(view->audioContext()->audioURL(), core::URL::fileURL(song));
  EXPECT_NEAR(static_cast<double>(view->totalSamples()) / 44100, 3.0, 0.01);
  EXPECT_EQ(view->zoomSamples(), (WQSampleRange{0, view->totalSamples()}));
  // Both loads are announced, but only the last reports its end, and rendering starts after that.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willLoad", "willLoad", "didLoad", "willRender", "didRender"}));

  auto image = view->imageView()->image();
  const double scale = view->screenScale();
  // floor(300 x 3) points of columns asked for; whole groups of samples per column, so the
  // leftover samples add columns.
  const int64_t samples = view->totalSamples() * view->audioContext()->channelCount();
  const int64_t perColumn = WaveformReducer::samplesPerColumn(view->audioContext()->channelCount(),
                                                              view->totalSamples(), std::floor(300 * 3 * scale));
  // Division rounded up, so that a last, partly filled column counts: 10 samples at 4 a column
  // give (10 + 3) / 4 = 3 columns.
  EXPECT_EQ(image->pixelWidth(), (samples + perColumn - 1) / perColumn);
  EXPECT_EQ(image->pixelHeight(), static_cast<int>(200 * scale));
  EXPECT_EQ(view->imageView()->frame(), core::Rect::make(0, 0, 300, 100));
  // The file lasts three seconds, so a sixth, a half and five sixths of the width fall in the
  // middle of the first, second and third second: tone, silence, tone.
  const int w = image->pixelWidth();
  EXPECT_GT(painted(*image, w / 6), image->pixelHeight() / 2);  // 0.5 s: -6 dB of a 50 dB range
  EXPECT_LE(painted(*image, w / 2), 2);                         // 1.5 s: silence at the floor
  EXPECT_GT(painted(*image, w * 5 / 6), image->pixelHeight() / 2);
  EXPECT_FALSE(view->renderForCurrentAssetFailed());

  // The stream below is a temporary, so the text is flushed and the file closed before the view is
  // given its URL.
  const std::string text = (testsupport::processDir() / "not-audio.mp3").string();
  { std::ofstream(text) << "not a song"; }
  recorder->calls.clear();
  view->setAudioURL(core::URL::fileURL(text));
  ASSERT_TRUE(waitOnWorkers([&] { return !view->loadingInProgress(); }));
  view->layoutIfNeeded();
  EXPECT_FALSE(view->audioContext());
  // The song's image must be gone too, not left on screen for a file that failed to load.
  EXPECT_FALSE(view->imageView()->image());
  EXPECT_FALSE(view->inProgressWaveformRenderOperation());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willLoad", "didLoad"}));
}

}  // namespace
}  // namespace sonvelle

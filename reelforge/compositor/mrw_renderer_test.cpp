#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "platform/core/notification_center.h"
#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/compositor/mrw_metal_renderer.h"
#include "reelforge/compositor/mrw_video_compositor.h"
#include "reelforge/model/facade/mrw_video_composition_instruction.h"

namespace reelforge {
namespace {

using namespace reelforge::testing;

constexpr float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr float kCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};
constexpr int kW = 48, kH = 32;
constexpr int32_t kClipTrack = 1;

TEST(MRWMetalRendererRulesTest, ColourPassChoice) {
  struct Row {
    bool lookup;
    int64_t glitch;
    int64_t pass;
  } rows[] = {{true, 7, -2}, {true, 0, -2},   {false, 0, -1},  {false, -3, -1},
              {false, 1, 0}, {false, 19, 18}, {false, 20, -1}, {false, 1000, -1}};
  for (const Row& r : rows) EXPECT_EQ(MRWMetalRenderer::colourPassFor(r.lookup, r.glitch), r.pass) << r.glitch;
}

TEST(MRWMetalRendererRulesTest, EffectFrameNumberIgnoresTheOffset) {
  EXPECT_EQ(MRWMetalRenderer::effectFrameNumber(core::Time::make(2, 1)), 60);
  EXPECT_EQ(MRWMetalRenderer::effectFrameNumber(core::Time::make(1, 2)), 15);
  EXPECT_EQ(MRWMetalRenderer::effectFrameNumber(core::Time::make(1, 60)), 1);  // 0.5 frames rounds up
}

TEST(HumanDetectorTest, ExifOrientations) {
  const int expected[8] = {1, 3, 8, 6, 2, 4, 5, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(HumanDetector::exifOrientation(i), expected[i]);
  EXPECT_EQ(HumanDetector::exifOrientation(9), 1);
}

// The mask of rows x columns becomes equal horizontal bands, row 0 at the top, grey = probability.
TEST(MLArrayDrawTest, PaintsRowsAsBandsTopDown) {
  const int rows = 4, cols = 3;
  std::vector<float> values(rows * cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) values[r * cols + c] = (r * cols + c) / 11.0f;
  auto drawer = MLArrayDraw::create();
  ASSERT_TRUE(drawer->pipelineState);
  auto out = renderTarget(12, 8);
  ASSERT_TRUE(drawer->draw(MLMultiArray{{1, 1, rows, cols}, values.data()}, out));
  auto pixels = pixelsOf(out);
  EXPECT_EQ(maxDifference(*pixels,
                          [&](int x, int y) {
                            float v = values[(y / 2) * cols + x / 4];
                            return RGBA{v, v, v, 1};
                          }),
            0);
  // Too wide, or of the wrong shape: refused, the target untouched.
  std::vector<float> wide(MLArrayDraw::kMaxColumns + 1, 1.0f);
  EXPECT_FALSE(drawer->draw(MLMultiArray{{1, 1, 1, MLArrayDraw::kMaxColumns + 1}, wide.data()}, out));
  EXPECT_FALSE(drawer->draw(MLMultiArray{{rows, cols}, values.data()}, out));
  EXPECT_EQ(maxDifference(*pixelsOf(out), *pixels), 0);
}

class MRWMetalRendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    dc = DataController::sharedInstance();
    dc->removeAllMediaProperty();
    dc->clearAllAIFilters();
    clip = std::make_shared<VideoProperty>();
    dc->addTransitionProperty(CoreData::getNoneTransitionProperty());
    dc->addMediaProperty(clip);
    dc->publishRenderState();
    MetalResources::sharedInstance()->setLookUpImage(std::nullopt);
    MetalResources::sharedInstance()->shouldEnableHumanMask(false);
    renderer = MRWMetalRenderer::create();
    renderer->setCompositionRenderSize({kW, kH});
    picture = testPicture(kW, kH, 4);
  }
  void TearDown() override {
    MetalResources::sharedInstance()->setLookUpImage(std::nullopt);
    dc->removeAllMediaProperty();
    dc->publishRenderState();
  }

  void setGlitch(int64_t g) {
    clip->intGlitchFilter = g;
    clip->isGlitchApplied = g != 0;
    dc->publishRenderState();
  }

  // A request for time t whose clip track carries `frame`, and an output of the given size that
  // starts out magenta, so that an undrawn buffer shows.
  bool render(const std::shared_ptr<media::PixelBuffer>& frame, core::Time t, std::shared_ptr<media::PixelBuffer>& out,
              int w = kW, int h = kH, bool mask = false) {
    auto instruction = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs(
        {kClipTrack}, core::TimeRange::make(core::Time::zero(), core::Time::make(10, 1)));
    TrackInfo F;
    F.trackId = kClipTrack;
    std::copy(std::begin(kQuad), std::end(kQuad), F.vertexData.begin());
    std::copy(std::begin(kCoordinates), std::end(kCoordinates), F.textureData.begin());
    instruction->setForegroundTrackInfo(F);
    std::map<int32_t, std::shared_ptr<media::PixelBuffer>> sources;
    if (frame) sources[kClipTrack] = frame;
    media::AsynchronousVideoCompositionRequest request(t, instruction, sources, nullptr, [](auto) {});
    out = media::PixelBuffer::create(w, h);
    out->fill(255, 0, 255, 255);
    return mask ? renderer->renderHumanMaskForPixelBuffer(out, request)
                : renderer->renderSingleVideoPixelBuffer(out, request);
  }

  std::shared_ptr<DataController> dc;
  std::shared_ptr<VideoProperty> clip;
  std::shared_ptr<MRWMetalRenderer> renderer;
  std::shared_ptr<media::PixelBuffer> picture;
};

TEST_F(MRWMetalRendererTest, WithoutFilterTheClipIsCopied) {
  std::shared_ptr<media::PixelBuffer> out;
  ASSERT_TRUE(render(picture, core::Time::zero(), out));
  EXPECT_EQ(maxDifference(*out, *picture), 0);
}

TEST_F(MRWMetalRendererTest, LookupFilterColoursEveryClipAndOverridesTheGlitch) {
  setGlitch(5);
  auto lookup = lookupOf([](float r, float g, float b) { return std::array<float, 3>{1.0f - r, g * g, b * 0.5f}; });
  MetalResources::sharedInstance()->setLookUpImage(gpu::Image{lookup, 1.0});
  std::shared_ptr<media::PixelBuffer> out;
  ASSERT_TRUE(render(picture, core::Time::zero(), out));
  auto expected = renderTarget(kW, kH);
  LookupFilterDrawer::create()->doFilter(kQuad, kCoordinates, true, textureOf(picture), textureOf(lookup), expected);
  EXPECT_LE(maxDifference(*out, *pixelsOf(expected)), 1);
}

TEST_F(MRWMetalRendererTest, GlitchNumbersSelectTheirDrawerAndOutOfRangeIsRefused) {
  const auto t = core::Time::make(3, 2);
  for (int64_t g : {int64_t{1}, int64_t{19}}) {
    setGlitch(g);
    std::shared_ptr<media::PixelBuffer> out;
    ASSERT_TRUE(render(picture, t, out));
    auto expected = renderTarget(kW, kH);
    GlitchEffectDrawer::create(g - 1)->doGlitchEffect(kQuad, kCoordinates, true, textureOf(picture), expected, 1.5f);
    EXPECT_LE(maxDifference(*out, *pixelsOf(expected)), 1) << g;
  }
  setGlitch(20);
  std::shared_ptr<media::PixelBuffer> out;
  ASSERT_TRUE(render(picture, t, out));
  EXPECT_EQ(maxDifference(*out, *picture), 0);  // refused: the plain copy
}

// Faults of the frame paths: every answered buffer holds a drawn frame, never the pool's leftovers.
TEST_F(MRWMetalRendererTest, NoBufferIsHandedOnUndrawn) {
  std::shared_ptr<media::PixelBuffer> out;
  // One pixel smaller than the render size: the clip is still drawn, at the buffer's size.
  auto small = testPicture(kW - 1, kH, 4);
  ASSERT_TRUE(render(small, core::Time::zero(), out, kW - 1, kH));
  EXPECT_EQ(maxDifference(*out, *small), 0);
  // No clip frame (an empty stretch of the track): black, not magenta.
  ASSERT_TRUE(render(nullptr, core::Time::zero(), out));
  EXPECT_EQ(maxDifference(*out, [](int, int) { return RGBA{0, 0, 0, 0}; }), 0);
  // An AI effect in range without effect frames or a mask track: the coloured clip.
  dc->setAIFilterTimeRanges({{core::Time::zero(), core::Time::positiveInfinity(), 3, 1}});
  ASSERT_TRUE(render(picture, core::Time::zero(), out));
  EXPECT_EQ(maxDifference(*out, *picture), 0);
}

// Each renderer draws at the size of its own composition: a preview's size set later, on
// another renderer or pushed by the facade, does not change what an export draws at.
TEST_F(MRWMetalRendererTest, ARendererKeepsTheRenderSizeOfItsComposition) {
  renderer->bindCompositionRenderSize({kW, kH});
  auto other = MRWMetalRenderer::create();
  other->bindCompositionRenderSize({16, 16});
  renderer->setCompositionRenderSize({16, 16});  // as the facade pushes a new size
  EXPECT_EQ(renderer->compositionRenderSize(), (core::Size{kW, kH}));
  EXPECT_EQ(other->compositionRenderSize(), (core::Size{16, 16}));
  setGlitch(2);
  std::shared_ptr<media::PixelBuffer> out;
  ASSERT_TRUE(render(picture, core::Time::zero(), out));
  auto expected = renderTarget(kW, kH);
  GlitchEffectDrawer::create(1)->doGlitchEffect(kQuad, kCoordinates, true, textureOf(picture), expected, 0.0f);
  EXPECT_LE(maxDifference(*out, *pixelsOf(expected)), 1);
}

// An export or a thumbnail worker makes its compositor off the main thread while the main thread
// edits the project and changes the render size (checked by the thread-sanitizer build).
TEST_F(MRWMetalRendererTest, ACompositorMadeOnAWorkerWhileTheMainThreadEdits) {
  const core::Size before = dc->getRenderSize();
  clip->isFilterApplied = true;
  dc->publishRenderState();
  std::shared_ptr<MRWVideoCompositor> made;
  std::thread worker([&made] { made = MRWVideoCompositor::create(); });
  for (int i = 0; i < 8; ++i) {
    dc->setDynamicRenderSize({double(kW + 2 * i), double(kH)});
    auto extra = std::make_shared<VideoProperty>();
    extra->isFilterApplied = true;
    dc->addMediaProperty(extra);
    dc->publishRenderState();
  }
  worker.join();
  ASSERT_TRUE(made);
  EXPECT_EQ(dc->sharedRenderer(), made->oglRenderer());
  dc->setDynamicRenderSize(before);
}

// A player or export hands its compositor's last reference to a worker while the main thread
// waits for that worker: the release must not need the main thread.
TEST_F(MRWMetalRendererTest, ACompositorReleasedOnAWorkerWhileTheMainThreadWaits) {
  auto compositor = MRWVideoCompositor::create();
  ASSERT_TRUE(compositor);
  std::shared_ptr<media::PixelBuffer> out;
  ASSERT_TRUE(render(picture, core::Time::zero(), out));  // the GPU side is in use
  std::promise<void> released;
  auto done = released.get_future();
  std::thread worker([held = std::move(compositor), &released]() mutable {
    core::NotificationCenter::defaultCenter().post(kCancelCustomCompositionRequestNotification);
    held.reset();
    released.set_value();
  });
  const bool finished = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (finished)
    worker.join();
  else
    worker.detach();  // a deadlock: report it instead of hanging the run
  EXPECT_TRUE(finished) << "releasing the compositor on a worker waited for the main thread";
}

TEST_F(MRWMetalRendererTest, MaskModeWithoutSourceIsDarkAndWithSourceNeedsTheModel) {
  std::shared_ptr<media::PixelBuffer> out;
  ASSERT_TRUE(render(nullptr, core::Time::zero(), out, kW, kH, true));
  EXPECT_EQ(maxDifference(*out, [](int, int) { return RGBA{0, 0, 0, 0}; }), 0);
  const bool drawn = render(picture, core::Time::zero(), out, kW, kH, true);
  EXPECT_EQ(drawn, renderer->humanMaskDetector->hasModel());
  if (drawn) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = out->pixelAt(x, y);
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[3] == 255) << x << "," << y;  // grey, opaque
      }
  }
}

}  // namespace
}  // namespace reelforge

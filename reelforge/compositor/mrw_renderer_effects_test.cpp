/*
 * Draws frames through the renderer with an AI effect in range and compares them with the clip
 * frame, which tells a drawn effect from the plain clip. The data controller and the Metal
 * resources are shared instances, so the fixture resets them before each test. A test writes
 * effect images if it wants them, sets a range, which also publishes the state, and then renders.
 * Clip and mask are fixture members that a test may replace between two renders.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/url.h"
#include "platform/gpu/image.h"
#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/compositor/mrw_metal_renderer.h"
#include "reelforge/model/facade/mrw_video_composition_instruction.h"
#include "tools/effect-resources/effect_looks.h"
#include "testsupport/temp_dir.h"
#include "tools/effect-resources/synthetic_scene.h"

namespace reelforge {
namespace {

using namespace reelforge::testing;

// Scene, mask, render size and output buffer share this size, so pixels compare one to one without
// scaling.
constexpr int kW = 96, kH = 54;
constexpr int32_t kClipTrack = 1;
constexpr int32_t kMaskTrack = 2;

// The app's effect catalogue, reduced to one effect whose frames lie in a folder.
class OneEffectCatalogue : public AIEffectsDownloadDelegate {
public:
  explicit OneEffectCatalogue(std::shared_ptr<EffectModel> model) : model_(std::move(model)) {}
  std::shared_ptr<EffectModel> getImageUrl(const std::string& effectName) override {
    // Any name but the model's own gives null, as does a missing model, so at most one effect can
    // find frames here.
    return model_ && effectName == model_->name ? model_ : nullptr;
  }

private:
  std::shared_ptr<EffectModel> model_;
};

class MRWRendererEffects : public ::testing::Test {
protected:
  void SetUp() override {
    dc = DataController::sharedInstance();
    dc->removeAllMediaProperty();
    dc->clearAllAIFilters();
    dc->addTransitionProperty(CoreData::getNoneTransitionProperty());
    dc->addMediaProperty(std::make_shared<VideoProperty>());
    dc->publishRenderState();
    // A lookup image would win over the plain copy and recolour the clip, and the comparisons
    // expecting a difference of 0 would fail.
    MetalResources::sharedInstance()->setLookUpImage(std::nullopt);
    MetalResources::sharedInstance()->shouldEnableHumanMask(false);
    renderer = MRWMetalRenderer::create();
    renderer->setCompositionRenderSize({kW, kH});
    frame = effectresources::sceneFrame(kW, kH, 0.5);
    mask = effectresources::sceneMask(kW, kH, 0.5);
  }
  void TearDown() override {
    // The controller outlives the fixture, so the delegate is taken out before the next test,
    // which may rely on having no catalogue.
    dc->setAiEffectsDownloadDelegate(nullptr);
    dc->clearAllAIFilters();
    dc->removeAllMediaProperty();
    dc->publishRenderState();
  }

  // Polygon's first frame written where a catalogue entry points.
  void installPolygon() {
    const auto& look = effectresources::polygonLook();
    // The image has to lie in the folder given to the model below, under a name starting with the
    // same "poly".
    gpu::Image{effectresources::renderEffectFrame(look, 1, 15)}.writePNG(folder.file("poly0000.png"));
    catalogue = std::make_shared<OneEffectCatalogue>(
        std::make_shared<EffectModel>("Polygon", core::URL::fileURL(folder.str()), false, "poly", 1, "", 1));
    dc->setAiEffectsDownloadDelegate(catalogue);
  }

  // The range covers 0 to 10 s, like the instruction in render, so the times used here, 0 to 1/2
  // s, fall inside it.
  void effectRange(int64_t effectNumber) {
    dc->startFilterSelection(effectNumber, 1, core::Time::zero());
    dc->endFilterSelection(effectNumber, 1, core::Time::make(10, 1));
    dc->publishRenderState();
  }

  std::shared_ptr<media::PixelBuffer> render(core::Time t, bool withMask = true) {
    auto instruction = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs(
        {kClipTrack, kMaskTrack}, core::TimeRange::make(core::Time::zero(), core::Time::make(10, 1)));
    TrackInfo F;
    F.trackId = kClipTrack;
    instruction->setForegroundTrackInfo(F);
    TrackInfo M;
    M.trackId = kMaskTrack;
    instruction->setHumanMaskTrackInfo(M);
    std::map<int32_t, std::shared_ptr<media::PixelBuffer>> sources{{kClipTrack, frame}};
    // Without the mask the instruction still names track 2, but the request carries no buffer for
    // it.
    if (withMask) sources[kMaskTrack] = mask;
    media::AsynchronousVideoCompositionRequest request(t, instruction, sources, nullptr, [](auto) {});
    auto out = media::PixelBuffer::create(kW, kH);
    out->fill(255, 0, 255, 255);  // magenta shows an undrawn buffer
    EXPECT_TRUE(renderer->renderSingleVideoPixelBuffer(out, request));
    return out;
  }

  // Declared first and so destroyed last: the folder outlives the catalogue whose model points
  // into it.
  testsupport::TempDir folder{"renderer-effects"};
  std::shared_ptr<DataController> dc;
  std::shared_ptr<MRWMetalRenderer> renderer;
  std::shared_ptr<OneEffectCatalogue> catalogue;
  std::shared_ptr<media::PixelBuffer> frame, mask;
};

TEST_F(MRWRendererEffects, AnEffectWithItsFramesIsDrawnOverTheColouredClip) {
  installPolygon();
  effectRange(1);  // range number 1 is Polygon
  auto out = render(core::Time::make(1, 2));
  EXPECT_GT(maxDifference(*out, *frame), 40);
  // The person stays: the middle of the torso is the clip's own.
  EXPECT_EQ(pixel(*out, kW / 2, kH / 2), pixel(*frame, kW / 2, kH / 2));
}

TEST_F(MRWRendererEffects, AFrameWhoseEffectDrawsNothingGetsTheColouredClip) {
  // No catalogue: Polygon has no frames, so nothing can be drawn for it.
  effectRange(1);
  EXPECT_EQ(maxDifference(*render(core::Time::make(1, 2)), *frame), 0);
  // Outlines without its second image, and a known effect without a mask frame.
  installPolygon();
  // The range for effect 1 set above spans the same 10 s, so it is removed before effect 3 is
  // tried alone.
  dc->clearAllAIFilters();
  effectRange(3);
  EXPECT_EQ(maxDifference(*render(core::Time::make(1, 2)), *frame), 0);
  effectRange(1);
  EXPECT_EQ(maxDifference(*render(core::Time::make(1, 2), false), *frame), 0);
}

TEST_F(MRWRendererEffects, CloneNeedsNoImagesAndShowsWhereThePersonWas) {
  effectRange(6);  // Clone
  std::shared_ptr<media::PixelBuffer> out;
  // One renderer draws all seven frames in order. Composition time advances 1/30 s per step but
  // the scene 0.1 s: at f = 6 the effect is at 0.2 s, frame number 6, and the person at 0.6 s.
  for (int f = 0; f <= 6; ++f) {
    // The person moves fast between frames, so the earlier copies lie beside the current one.
    frame = effectresources::sceneFrame(kW, kH, f * 0.1);
    mask = effectresources::sceneMask(kW, kH, f * 0.1);
    out = render(core::Time::make(f, 30));
  }
  // Both buffers belong to f = 6, so the difference comes from what was drawn over the clip, not
  // from the person's movement.
  EXPECT_GT(maxDifference(*out, *frame), 40);
}

}  // namespace
}  // namespace reelforge

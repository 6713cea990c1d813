// A one-clip project with a person-mask movie and a "Disco" range from 1 s to 2 s, exported
// through MRWVideoCompositor and read back with the ffmpeg command line.
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "platform/core/paths.h"
#include "platform/gpu/image.h"
#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/compositor/mrw_metal_renderer.h"
#include "reelforge/compositor/mrw_video_compositor.h"
#include "reelforge/model/facade/mrw_video_composition_instruction.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/run.h"
#include "testsupport/temp_dir.h"
#include "tools/effect-resources/effect_looks.h"
#include "tools/effect-resources/synthetic_scene.h"

namespace reelforge {
namespace {

using namespace reelforge::testing;

constexpr int kW = 320, kH = 180;
constexpr int kSeconds = 3;

// Knows a single effect model and answers null for any other name, so effect lookups resolve to
// files in the local folder.
class FolderCatalogue : public AIEffectsDownloadDelegate {
public:
  explicit FolderCatalogue(std::shared_ptr<EffectModel> model) : model_(std::move(model)) {}
  std::shared_ptr<EffectModel> getImageUrl(const std::string& name) override {
    return name == model_->name ? model_ : nullptr;
  }

private:
  std::shared_ptr<EffectModel> model_;
};

std::shared_ptr<media::PixelBuffer> decoded(const std::string& path, double seconds) {
  auto rgb = testsupport::decodeFrameRGB(path, seconds, kW, kH);
  // A failed or short decode gives the wrong byte count and ends in null, which the caller has to
  // check before use.
  if (rgb.size() != static_cast<size_t>(kW) * kH * 3) return nullptr;
  auto b = media::PixelBuffer::create(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Rows are addressed through bytesPerRow because a row may be longer than 4 * kW bytes. The
      // decoded data has no such padding.
      uint8_t* p = b->baseAddress() + b->bytesPerRow() * y + 4 * x;
      const uint8_t* s = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
      // Turns red, green, blue into blue, green, red, and sets alpha to opaque.
      p[0] = s[2], p[1] = s[1], p[2] = s[0], p[3] = 255;
    }
  return b;
}

// Mean channel difference over the pixels within `band` pixels outside the person.
double meanAroundPerson(const media::PixelBuffer& a, const media::PixelBuffer& b, const media::PixelBuffer& mask,
                        int band) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // A red value above 127 marks the person, and those pixels are not counted.
      if (mask.pixelAt(x, y)[2] > 127) continue;
      bool near = false;
      // Looks at every second pixel of the surrounding square, so a band of 8 means at most 9 x 9
      // probes, and stops at the first hit.
      for (int dy = -band; dy <= band && !near; dy += 2)
        for (int dx = -band; dx <= band && !near; dx += 2) {
          // Clamping keeps probes near the border inside the frame.
          const int px = std::clamp(x + dx, 0, kW - 1), py = std::clamp(y + dy, 0, kH - 1);
          near = mask.pixelAt(px, py)[2] > 127;
        }
      if (!near) continue;
      for (int c = 0; c < 3; ++c) sum += std::abs(a.pixelAt(x, y)[c] - b.pixelAt(x, y)[c]);
      n += 3;
    }
  // With no pixel to count the mean is 0, so a check for a large difference fails rather than
  // passing on no data.
  return n ? sum / n : 0;
}

double meanDifference(const media::PixelBuffer& a, const media::PixelBuffer& b) {
  double sum = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(a.pixelAt(x, y)[c] - b.pixelAt(x, y)[c]);
  return sum / (3.0 * kW * kH);
}

class CompositorEffectsExport : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    temp = new testsupport::TempDir("effects-export");
    core::Paths::setHome(temp->str() + "/home");
    // The generated clip and its mask movie, from the same frames of the same person.
    for (int f = 0; f < kSeconds * 30; ++f) {
      // Clip and mask are drawn for the same moment f / 30, 90 frames each, so the mask follows
      // the person frame by frame.
      gpu::Image{effectresources::sceneFrame(kW, kH, f / 30.0)}.writePNG(temp->file(fmt::format("c{:03d}.png", f)));
      gpu::Image{effectresources::sceneMask(kW, kH, f / 30.0)}.writePNG(temp->file(fmt::format("m{:03d}.png", f)));
    }
    for (const char* kind : {"c", "m"}) {
      testsupport::run({"ffmpeg", "-v", "error", "-y", "-framerate", "30", "-i",
                        temp->file(std::string(kind) + "%03d.png"), "-c:v", "libx264", "-crf", "12", "-pix_fmt",
                        "yuv420p", temp->file(std::string(kind) + ".mp4")});
    }
    const auto* disco = effectresources::lookNamed("Disco");
    for (int i = 0; i < disco->seq1Count; ++i) {
      // The file name is the sequence name plus a four-digit frame number from 0, in the folder
      // the catalogue model below points to.
      gpu::Image{effectresources::renderEffectFrame(*disco, 1, i)}.writePNG(
          temp->file(fmt::format("{}{:04d}.png", disco->seq1Name, i)));
    }
    catalogue = new std::shared_ptr<FolderCatalogue>(std::make_shared<FolderCatalogue>(std::make_shared<EffectModel>(
        "Disco", core::URL::fileURL(temp->str()), false, disco->seq1Name, disco->seq1Count, "", 1)));
  }
  static void TearDownTestSuite() {
    delete catalogue;
    delete temp;
  }
  void SetUp() override {
    // The controller is one shared instance, so it is emptied before and after each test to keep
    // projects apart.
    dc = DataController::sharedInstance();
    dc->removeAllMediaProperty();
    dc->clearAllAIFilters();
    dc->resetByDataController();
    dc->shouldEnableHumanMaskGeneration(false);
    dc->setSelectedMediaCellIndex(0);
    dc->setAiEffectsDownloadDelegate(*catalogue);
  }
  void TearDown() override {
    // Detaches the catalogue while it still exists; the suite teardown deletes it later.
    dc->setAiEffectsDownloadDelegate(nullptr);
    dc->clearAllAIFilters();
    dc->resetByDataController();
    dc->removeAllMediaProperty();
  }

  std::string exportProject(const std::string& name, bool disco) {
    // Each export rebuilds the project from nothing, so two exports differ only in the effect
    // range.
    dc->removeAllMediaProperty();
    dc->clearAllAIFilters();
    dc->setDynamicRenderSize({kW, kH});
    dc->addVideoProperty(core::URL::fileURL(temp->file("c.mp4")), false);
    dc->updateHumanMaskVideo(core::URL::fileURL(temp->file("m.mp4")));
    if (disco) {
      // Times are a value over a timescale: 1/1 is 1 s and 2/1 is 2 s.
      dc->startFilterSelection(11, 1, core::Time::make(1, 1));  // range number 11 is Disco
      dc->endFilterSelection(11, 1, core::Time::make(2, 1));
    }
    auto rec = dc->createVideoComposition();
    EXPECT_TRUE(rec && rec->avVideoComposition);
    // Returns an empty path on failure. A fatal gtest assertion cannot be used here because it
    // needs a function returning void.
    if (!rec || !rec->avVideoComposition) return {};
    const std::string out = temp->file(name);
    // An empty string from the export means success; otherwise the error text appears in the
    // failure message.
    EXPECT_EQ(exportComposition(*rec, out), "");
    return out;
  }

  static testsupport::TempDir* temp;
  static std::shared_ptr<FolderCatalogue>* catalogue;
  std::shared_ptr<DataController> dc;
};
testsupport::TempDir* CompositorEffectsExport::temp = nullptr;
std::shared_ptr<FolderCatalogue>* CompositorEffectsExport::catalogue = nullptr;

TEST_F(CompositorEffectsExport, TheEffectShowsInsideItsRangeOnlyAndPreviewAgreesWithExport) {
  const std::string plain = exportProject("plain.mp4", false);
  // Exported last on purpose: the controller still holds the Disco project when the preview is
  // drawn further down.
  const std::string withDisco = exportProject("disco.mp4", true);
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(withDisco.empty());
  // One moment in the middle of each second, well away from the range edges at 1 s and 2 s.
  for (double t : {0.5, 1.5, 2.5}) {
    auto a = decoded(withDisco, t);
    auto b = decoded(plain, t);
    ASSERT_TRUE(a && b) << t;
    auto mask = effectresources::sceneMask(kW, kH, t);
    if (t > 1 && t < 2) {
      // Measured only within 8 pixels of the person, because averaging over the whole frame would
      // dilute a change that sits around the outline.
      EXPECT_GT(meanAroundPerson(*a, *b, *mask, 8), 20.0) << "inside the range, at " << t;
    } else {
      // The two movies are encoded separately, so a small compression difference is allowed.
      EXPECT_LT(meanDifference(*a, *b), 1.5) << "outside the range, at " << t;
    }
  }

  // The preview draws the same frame: the renderer on the decoded clip and mask at 1.5 s.
  dc->setDynamicRenderSize({kW, kH});
  dc->publishRenderState();
  auto renderer = MRWMetalRenderer::create();
  renderer->setCompositionRenderSize({kW, kH});
  // Track 1 is the clip and track 2 the mask. These ids must match the keys of the source map
  // below.
  auto instruction = MRWVideoCompositionInstruction::initTransitionWithSourceTrackIDs(
      {1, 2}, core::TimeRange::make(core::Time::zero(), core::Time::make(kSeconds, 1)));
  TrackInfo F;
  F.trackId = 1;
  instruction->setForegroundTrackInfo(F);
  TrackInfo M;
  M.trackId = 2;
  instruction->setHumanMaskTrackInfo(M);
  std::map<int32_t, std::shared_ptr<media::PixelBuffer>> sources{{1, decoded(temp->file("c.mp4"), 1.5)},
                                                                 {2, decoded(temp->file("m.mp4"), 1.5)}};
  // 45/30 is 1.5 s, the moment at which both source frames were decoded and inside the effect
  // range.
  media::AsynchronousVideoCompositionRequest request(core::Time::make(45, 30), instruction, sources, nullptr,
                                                     [](auto) {});
  auto preview = media::PixelBuffer::create(kW, kH);
  ASSERT_TRUE(renderer->renderSingleVideoPixelBuffer(preview, request));
  // The limit is looser than the one outside the range because the exported frame went through one
  // more encoding than the preview.
  EXPECT_LT(meanDifference(*preview, *decoded(withDisco, 1.5)), 3.0);
}

}  // namespace
}  // namespace reelforge

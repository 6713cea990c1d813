// Whole one-clip projects built by the facade and exported through MRWVideoCompositor to
// MPEG-4, checked with ffprobe and ffmpeg as an independent peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>

#include <fmt/format.h>

#include "platform/core/paths.h"
#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/compositor/mrw_video_compositor.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/probe.h"
#include "testsupport/temp_dir.h"

namespace reelforge {
namespace {

namespace fs = std::filesystem;
using namespace reelforge::testing;
using testsupport::probeDuration;

// Pixels are packed three bytes each, R, G, B, with no padding between rows. `at` does no range
// check, so `rgb` must hold width * height * 3 bytes before it is called; the filter and mask
// tests assert that a decode is not empty first.
struct RGBFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::array<float, 3> at(int x, int y) const {
    // In a frame 320 wide, pixel (2, 1) starts at byte (1 * 320 + 2) * 3 = 966.
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
};

// The frame shown at `seconds`, decoded by the ffmpeg command line.
RGBFrame decodeFrame(const std::string& path, double seconds, int width, int height) {
  return RGBFrame{width, height, testsupport::decodeFrameRGB(path, seconds, width, height)};
}

// Turns a decoded frame into a buffer the drawers can take. The bytes change from R, G, B to B, G,
// R, A with full alpha, and each row starts at a multiple of `bytesPerRow`, which may be larger
// than 4 * width.
std::shared_ptr<media::PixelBuffer> toBuffer(const RGBFrame& f) {
  auto b = media::PixelBuffer::create(f.width, f.height);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      uint8_t* p = b->baseAddress() + b->bytesPerRow() * y + 4 * x;
      const uint8_t* s = &f.rgb[(static_cast<size_t>(y) * f.width + x) * 3];
      p[0] = s[2], p[1] = s[1], p[2] = s[0], p[3] = 255;
    }
  return b;
}

// Mean absolute difference per channel step over the frame, after a reference for each pixel.
double meanDifference(const RGBFrame& actual, const std::function<std::array<float, 3>(int, int)>& reference) {
  double sum = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      auto a = actual.at(x, y);
      auto r = reference(x, y);
      // Scaled back to byte steps, so a result of 4.0 means that a channel is off by 4 of 255 on
      // average.
      for (int c = 0; c < 3; ++c) sum += std::fabs(a[c] - r[c]) * 255.0;
    }
  return sum / (3.0 * actual.width * actual.height);
}

// The temporary folder and the bars clip are made once and shared by the tests, while `dc` is a
// shared instance whose media, filters and mask flag would carry over from one test to the next.
// That is why both SetUp and TearDown reset it.
class CompositorExportTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    temp = new testsupport::TempDir("compositor-export");
    dir = new std::string(temp->str());
    // The home folder moves before SetUp first asks for the shared DataController, since suite
    // set-up runs ahead of each test's own.
    core::Paths::setHome(*dir + "/home");
    // Flat colour regions that compression keeps, with a tone for the mix.
    clip = new std::string(testsupport::colourBars("compositor-bars-320x240.mp4", 320, 240, 2));
  }
  static void TearDownTestSuite() {
    delete temp;
    delete dir;
    delete clip;
  }
  void SetUp() override {
    dc = DataController::sharedInstance();
    dc->removeAllMediaProperty();
    dc->clearAllAIFilters();
    dc->resetByDataController();
    dc->shouldEnableHumanMaskGeneration(false);
    dc->setSelectedMediaCellIndex(0);
  }
  void TearDown() override {
    dc->resetByDataController();
    // Repeated here because a failed ASSERT in the mask test returns before that test switches the
    // flag off itself.
    dc->shouldEnableHumanMaskGeneration(false);
    dc->removeAllMediaProperty();
  }

  // Builds the one-clip project of `path` at the render size and exports it; the movie's path.
  std::string exportProject(const std::string& path, core::Size renderSize, const std::string& name,
                            const std::function<void(VideoProperty&)>& choose = {}) {
    dc->setDynamicRenderSize(renderSize);
    dc->addVideoProperty(core::URL::fileURL(path), false);
    // Index 0 is the clip just added only if the project was empty before, so a caller that
    // exports twice must remove the earlier media between the calls.
    auto video = dc->getVideoPropertyOfIndex(0);
    // EXPECT with an explicit return, because the ASSERT macros work only in functions that return
    // void. An empty path tells the calling test to stop.
    EXPECT_TRUE(video);
    if (!video) return {};
    // Runs once the clip exists and before the composition is built, so that the build sees the
    // caller's settings.
    if (choose) choose(*video);
    auto rec = dc->createVideoComposition();
    EXPECT_TRUE(rec && rec->avVideoComposition);
    if (!rec || !rec->avVideoComposition) return {};
    // The build names the system's compositor.
    auto compositor = rec->avVideoComposition->customVideoCompositorFactory
                          ? rec->avVideoComposition->customVideoCompositorFactory()
                          : nullptr;
    // The cast also yields null for a null pointer, so a composition without a factory fails here
    // too.
    EXPECT_TRUE(std::dynamic_pointer_cast<MRWVideoCompositor>(compositor));
    // This instance served only the type check and is let go before the export starts.
    compositor.reset();

    std::string out = *dir + "/" + name;
    // A failed export is recorded with its message, yet the path is still returned; a path that is
    // not empty does not prove that the movie was written.
    EXPECT_EQ(exportComposition(*rec, out), "");
    return out;
  }

  static testsupport::TempDir* temp;
  static std::string* dir;
  static std::string* clip;
  std::shared_ptr<DataController> dc;
};
testsupport::TempDir* CompositorExportTest::temp = nullptr;
std::string* CompositorExportTest::dir = nullptr;
std::string* CompositorExportTest::clip = nullptr;

// Checks the first video stream only, with EXPECT throughout, so that one run reports each
// property that is wrong.
void expectValidMovie(const std::string& path, int width, int height, double seconds) {
  const std::string out = testsupport::probeEntries(path, "stream=codec_name,width,height", "v:0");
  EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << "ffprobe rejected " << path << ": " << out;
  EXPECT_NE(out.find(fmt::format("width={}", width)), std::string::npos) << out;
  EXPECT_NE(out.find(fmt::format("height={}", height)), std::string::npos) << out;
  // A tenth of a second is three frames at 30 frames per second.
  EXPECT_NEAR(probeDuration(path, "v:0"), seconds, 0.1);
}

TEST_F(CompositorExportTest, LookupFilterColoursTheExportAsTheCpuFormulaPredicts) {
  ASSERT_FALSE(clip->empty());
  // A grade linear in each channel, so the lookup's interpolation adds no error of its own.
  auto grade = [](float r, float g, float b) { return std::array<float, 3>{1.0f - r, 0.5f + 0.5f * g, b * 0.5f}; };
  dc->setLookUpImage(lookupOf(grade));
  std::string movie = exportProject(*clip, {320, 240}, "lookup.mp4");
  ASSERT_FALSE(movie.empty());
  expectValidMovie(movie, 320, 240, 2.0);
  // Source and export are decoded at the same moment and size, so pixel (x, y) of one can be
  // compared with pixel (x, y) of the other.
  auto source = decodeFrame(*clip, 1.0, 320, 240);
  auto exported = decodeFrame(movie, 1.0, 320, 240);
  ASSERT_FALSE(source.rgb.empty());
  ASSERT_FALSE(exported.rgb.empty());
  // Each source pixel goes through the same grade as the lookup image: pure red (1, 0, 0) should
  // come out as (0, 0.5, 0).
  double graded = meanDifference(exported, [&](int x, int y) {
    auto c = source.at(x, y);
    return grade(c[0], c[1], c[2]);
  });
  // A large distance from the untouched source shows that the grade moves colours far beyond what
  // compression does, so the small limit on `graded` carries weight.
  double ungraded = meanDifference(exported, [&](int x, int y) { return source.at(x, y); });
  EXPECT_LT(graded, 4.0) << "steps of 255 per channel, for compression";
  EXPECT_GT(ungraded, 30.0) << "the filter was not applied";
}

TEST_F(CompositorExportTest, GlitchFilterColoursTheExportAsItsPassPredicts) {
  ASSERT_FALSE(clip->empty());
  const int64_t glitch = 3;
  std::string movie = exportProject(*clip, {320, 240}, "glitch.mp4", [&](VideoProperty& v) {
    // The build gets both the switch and the number of the look.
    v.isGlitchApplied = true;
    v.intGlitchFilter = glitch;
  });
  ASSERT_FALSE(movie.empty());
  expectValidMovie(movie, 320, 240, 2.0);
  const double t = 1.0;
  auto source = decodeFrame(*clip, t, 320, 240);
  auto exported = decodeFrame(movie, t, 320, 240);
  ASSERT_FALSE(source.rgb.empty());
  ASSERT_FALSE(exported.rgb.empty());
  // The reference: the glitch pass (checked against its CPU formula in the drawer tests) on the
  // decoded source at the same time.
  constexpr float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  // Clip space has y pointing up while texture row 0 is the top, so the bottom-left corner (-1,
  // -1) takes coordinate (0, 1). Without this flip the reference would be upside down against the
  // export.
  constexpr float kCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  auto target = renderTarget(320, 240);
  // The clip's filter number is one above the drawer's index: 3 on the clip is drawn by
  // `glitch_filter_2_fragment`. The time is passed in seconds, as decoded.
  GlitchEffectDrawer::create(glitch - 1)
      ->doGlitchEffect(kQuad, kCoordinates, true, textureOf(toBuffer(source)), target, static_cast<float>(t));
  auto expected = pixelsOf(target);
  double glitched = meanDifference(exported, [&](int x, int y) {
    const uint8_t* p = expected->pixelAt(x, y);
    // Buffer bytes are B, G, R, A, so they are read in reverse to give R, G, B.
    return std::array<float, 3>{p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f};
  });
  double plain = meanDifference(exported, [&](int x, int y) { return source.at(x, y); });
  EXPECT_LT(glitched, 6.0);
  // A look that changes little could meet the fixed limit even on an unfiltered export; this
  // comparison rules that out.
  EXPECT_LT(glitched, plain) << "the export is closer to the plain clip than to the glitch";
}

TEST_F(CompositorExportTest, MaskModeMakesAMaskMovieBrightOnThePersonAndDarkElsewhere) {
  ASSERT_FALSE(std::string(COMPOSITOR_ASTRONAUT_PNG).empty()) << "python3-skimage's astronaut.png is missing";
  // One still picture looped for a second at 30 frames per second, so the expected mask is the
  // same at whatever time is decoded.
  std::string photoClip =
      testsupport::fixture("compositor-astronaut-320x320.mp4",
                           {"-loop", "1", "-framerate", "30", "-i", COMPOSITOR_ASTRONAUT_PNG, "-t", "1", "-vf",
                            "scale=320:320", "-c:v", "libx264", "-crf", "16", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(photoClip.empty());
  dc->shouldEnableHumanMaskGeneration(true);
  // Confirms that the flag set through the DataController has reached MetalResources before the
  // export is run.
  ASSERT_TRUE(MetalResources::sharedInstance()->shouldGenerateHumanMask());
  std::string movie = exportProject(photoClip, {320, 320}, "mask.mp4");
  dc->shouldEnableHumanMaskGeneration(false);
  ASSERT_FALSE(movie.empty());
  expectValidMovie(movie, 320, 320, 1.0);
  auto mask = decodeFrame(movie, 0.5, 320, 320);
  ASSERT_FALSE(mask.rgb.empty());
  // Mean of the red channel over a box given in fractions of the 320-pixel side. The head box runs
  // from 0.08 to 0.28 in height, which is rows 25 to 88. Averaging lets a few stray pixels or a
  // soft mask edge pass.
  auto boxMean = [&](double x0, double y0, double x1, double y1) {
    double sum = 0;
    int n = 0;
    for (int y = int(y0 * 320); y < int(y1 * 320); ++y)
      for (int x = int(x0 * 320); x < int(x1 * 320); ++x, ++n) {
        auto c = mask.at(x, y);
        sum += c[0];
      }
    return sum / n;
  };
  EXPECT_GT(boxMean(0.35, 0.08, 0.52, 0.28), 0.7) << "head";
  EXPECT_GT(boxMean(0.20, 0.62, 0.55, 0.95), 0.7) << "body";
  EXPECT_LT(boxMean(0.80, 0.03, 0.97, 0.35), 0.2) << "background, top right";
}

// Where the red marker of a frame lies: the centre of its red pixels as fractions of the size.
std::optional<std::array<double, 2>> markerCentre(const RGBFrame& f) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      auto c = f.at(x, y);
      // Mid grey, about 0.5 in each channel, fails the red limit, so the background never counts.
      // The half added to x and y takes the centre of the pixel rather than its corner.
      if (c[0] > 0.6f && c[1] < 0.35f && c[2] < 0.35f) sx += x + 0.5, sy += y + 0.5, ++n;
    }
  // Without any red pixel there is no centre, and the division below would be by zero.
  if (n == 0) return std::nullopt;
  // A 32 x 24 block in the corner of a 128 x 96 frame has its centre at (16, 12), which gives
  // (0.125, 0.125).
  return std::array<double, 2>{sx / n / f.width, sy / n / f.height};
}

// A clip filmed turned (the display rotation a phone writes) is drawn as a player that honours
// the rotation shows it: the marker of the source's top-left corner lands in the same corner as
// in ffmpeg's own rotated decode.
TEST_F(CompositorExportTest, TurnedClipsAreDrawnAsTheirRotationSays) {
  // 128 x 96, grey, a red block in the top-left corner.
  const std::string plain =
      testsupport::fixture("marker-128x96.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=128x96:r=30:d=1", "-vf",
                                                 "drawbox=x=0:y=0:w=32:h=24:color=red:t=fill,format=yuv420p", "-c:v",
                                                 "libx264", "-crf", "10", "-pix_fmt", "yuv420p"});
  ASSERT_FALSE(plain.empty());
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    // The stream is copied, not encoded again, so the four clips hold the same pictures and differ
    // only in the rotation they declare.
    const std::string turned =
        testsupport::fixture(fmt::format("marker-rotate{}.mp4", rotate),
                             {"-i", plain, "-c", "copy", "-metadata:s:v:0", fmt::format("rotate={}", rotate)});
    ASSERT_FALSE(turned.empty());
    // A quarter turn swaps the sides, so 90 and 270 are exported and decoded at 96 x 128.
    const bool quarter = rotate % 180 != 0;
    const int w = quarter ? 96 : 128, h = quarter ? 128 : 96;
    // Otherwise index 0 in exportProject would still be the clip of the previous rotation.
    dc->removeAllMediaProperty();
    std::string movie = exportProject(turned, {double(w), double(h)}, fmt::format("turned{}.mp4", rotate));
    ASSERT_FALSE(movie.empty());
    auto shown = markerCentre(decodeFrame(turned, 0.5, w, h));  // ffmpeg applies the rotation
    auto drawn = markerCentre(decodeFrame(movie, 0.5, w, h));
    ASSERT_TRUE(shown && drawn);
    // The marker's centre sits 0.125 from two edges, so a wrong corner would be off by 0.75 on at
    // least one axis, far outside the tolerance.
    EXPECT_NEAR((*drawn)[0], (*shown)[0], 0.05);
    EXPECT_NEAR((*drawn)[1], (*shown)[1], 0.05);
  }
}

}  // namespace
}  // namespace reelforge

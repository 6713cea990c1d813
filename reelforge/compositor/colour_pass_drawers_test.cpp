/*
 * Checks the copy, grey, lookup and glitch passes by comparing rendered pixels with the same
 * formulas worked out on the CPU. A second group swaps in a small probe shader library that turns
 * bound constants and textures into colours, which shows what each drawer hands to its functions.
 * The last tests follow a (category, filter) pair through the data controller to the lookup image
 * on disk. Drawers keep state between passes, and the bundle path is shared by the whole process,
 * so the order of passes and the restoring of that path both matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "platform/core/paths.h"
#include "platform/gpu/image.h"
#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/compositor/glitch_effect_drawer.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/video_property.h"
#include "reelforge/compositor/lookup_filter_drawer.h"
#include "reelforge/compositor/simple_pass_drawer.h"
#include <unistd.h>
#include <string>

namespace reelforge {
namespace {

using namespace reelforge::testing;

// Two floats per corner, with the corners in the same order in both arrays: the bottom-left corner
// (-1, -1) takes texture (0, 1), the last row, so the picture is drawn upright.
constexpr float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr float kCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

TEST(SimplePassDrawerTest, CopyIsExactAndGreyIsTheLuminance) {
  auto picture = testPicture(37, 23, 5, true);
  auto input = textureOf(picture);
  auto drawer = SimplePassDrawer::create();
  ASSERT_TRUE(drawer->pipelineState);
  auto out = renderTarget(37, 23);

  // The plain copy has to come first, because this drawer keeps drawing grey once grey has been
  // asked for.
  drawer->doSimplePass(kQuad, kCoordinates, true, false, input, out);
  EXPECT_EQ(drawer->shouldUseGray, 0);
  EXPECT_EQ(maxDifference(*pixelsOf(out), *picture), 0);

  auto luminance = [&](int x, int y) {
    const uint8_t* p = picture->pixelAt(x, y);
    // The weights add up to 10000, and adding 5000 before the integer division rounds to the
    // nearest level. Bytes are stored blue, green, red, alpha, so p[2] is red. Pure red gives
    // (2126 * 255 + 5000) / 10000 = 54.
    float l = ((2126u * p[2] + 7152u * p[1] + 722u * p[0] + 5000u) / 10000u) / 255.0f;
    return RGBA{l, l, l, p[3] / 255.0f};
  };
  drawer->doSimplePass(kQuad, kCoordinates, true, true, input, out);
  EXPECT_EQ(drawer->shouldUseGray, 1);
  EXPECT_EQ(maxDifference(*pixelsOf(out), luminance), 0);
  // The switch stays on: a later pass with false still draws grey.
  drawer->doSimplePass(kQuad, kCoordinates, true, false, input, out);
  EXPECT_EQ(drawer->shouldUseGray, 1);
  EXPECT_EQ(maxDifference(*pixelsOf(out), luminance), 0);
}

TEST(SimplePassDrawerTest, ClearingIsSwitchableAroundAHalfWidthQuad) {
  auto picture = testPicture(16, 8);
  auto input = textureOf(picture);
  auto drawer = SimplePassDrawer::create();
  // x from -1 to 0 covers columns 0 to 7 of the 16.
  const float leftHalf[8] = {-1, -1, 0, -1, -1, 1, 0, 1};
  auto out = renderTarget(16, 8);

  // Fills the whole target first, so the right half holds old content that the next pass must
  // either wipe or keep.
  drawer->doSimplePass(kQuad, kCoordinates, true, false, input, out);
  drawer->doSimplePass(leftHalf, kCoordinates, true, false, input, out);
  auto cleared = pixelsOf(out);
  // Repaints the right half that the clearing pass has just emptied, so the pass without clearing
  // has something to preserve.
  drawer->doSimplePass(kQuad, kCoordinates, true, false, input, out);
  drawer->doSimplePass(leftHalf, kCoordinates, false, false, input, out);
  EXPECT_FALSE(drawer->shouldClearBuffer);
  auto kept = pixelsOf(out);
  for (int y = 0; y < 8; ++y) {
    for (int x = 8; x < 16; ++x) {
      EXPECT_EQ(pixel(*cleared, x, y), (RGBA{0, 0, 0, 0})) << x << "," << y;
      EXPECT_EQ(pixel(*kept, x, y), pixel(*picture, x, y)) << x << "," << y;
    }
  }
  // The left half holds the whole picture squeezed to half width.
  EXPECT_LE(maxDifference(*cleared,
                          [&](int x, int y) {
                            // Two source columns fall into each drawn one. The centre of column 3
                            // maps to 3.5 / 8 * 16 = 7, the border between source texels 6 and 7,
                            // so linear sampling averages the two. One level of rounding is
                            // allowed.
                            return x < 8 ? sample(*picture, (x + 0.5f) / 8, (y + 0.5f) / 8) : RGBA{0, 0, 0, 0};
                          }),
            1);
}

TEST(LookupFilterDrawerTest, IdentityLookupReturnsTheInput) {
  auto picture = testPicture(40, 30, 9, true);
  auto drawer = LookupFilterDrawer::create();
  ASSERT_TRUE(drawer->pipelineState);
  EXPECT_EQ(drawer->intensity, 1.0f);
  auto out = renderTarget(40, 30);
  drawer->doFilter(kQuad, kCoordinates, true, textureOf(picture), textureOf(identityLookup()), out);
  // One level is allowed because the colour is rebuilt by interpolating between entries of an
  // 8-bit table.
  EXPECT_LE(maxDifference(*pixelsOf(out), *picture), 1);
}

TEST(LookupFilterDrawerTest, GradeMatchesTheCpuFormula) {
  // A grade that bends every channel and mixes them, so a wrong square, axis or blue mix shows.
  auto lookup = lookupOf([](float r, float g, float b) {
    return std::array<float, 3>{std::sqrt(r) * 0.8f + b * 0.2f, g * g, 1.0f - b * 0.7f + r * 0.1f};
  });
  auto picture = testPicture(48, 32, 3);
  auto out = renderTarget(48, 32);
  LookupFilterDrawer::create()->doFilter(kQuad, kCoordinates, true, textureOf(picture), textureOf(lookup), out);
  auto reference = [&](int x, int y) {
    RGBA c = pixel(*picture, x, y);
    // Blue chooses among 64 squares, numbered 0 to 63 and laid out 8 by 8.
    float blue = c[2] * 63.0f;
    auto tapAt = [&](float square) {
      // Square 10, for example, lies in row 1, column 2.
      float qy = std::floor(square / 8.0f), qx = square - qy * 8.0f;
      // The half-texel inset puts red 0 at the centre of the square's first texel and red 1 at the
      // centre of its 64th, so linear sampling never mixes in the neighbouring square. The next
      // line does the same for green.
      float u = qx * 0.125f + 0.5f / 512 + (0.125f - 1.0f / 512) * c[0];
      float v = qy * 0.125f + 0.5f / 512 + (0.125f - 1.0f / 512) * c[1];
      return sample(*lookup, u, v);
    };
    // Blue 0.5 gives 31.5, so squares 31 and 32 are mixed half and half. On a whole number both
    // taps read the same square and the fraction is 0, so full blue never asks for square 64.
    RGBA a = tapAt(std::floor(blue)), b = tapAt(std::ceil(blue));
    float f = blue - std::floor(blue);
    // Alpha comes from the input, not from the table.
    return RGBA{a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f, c[3]};
  };
  EXPECT_LE(maxDifference(*pixelsOf(out), reference), 1);
}

// ---- Glitches

class GlitchTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The drawers are shared by the whole suite, so anything a pass stores in one is still there
    // for the next test.
    for (int i = 0; i < 19; ++i) drawers.push_back(GlitchEffectDrawer::create(i));
    picture = testPicture(64, 36, 11);
  }
  // Releases the drawers here rather than during static destruction at program exit.
  static void TearDownTestSuite() { drawers.clear(); }

  std::shared_ptr<media::PixelBuffer> glitch(int index, float seconds) {
    // A fresh target for each call keeps one rendering from showing through in the next.
    auto out = renderTarget(64, 36);
    drawers[static_cast<size_t>(index)]->doGlitchEffect(kQuad, kCoordinates, true, textureOf(picture), out, seconds);
    return pixelsOf(out);
  }

  static inline std::vector<std::shared_ptr<GlitchEffectDrawer>> drawers;
  static inline std::shared_ptr<media::PixelBuffer> picture;
};

TEST_F(GlitchTest, EveryGlitchIsDeterministicAnimatedAndItsOwn) {
  std::vector<std::shared_ptr<media::PixelBuffer>> at1s;
  for (int i = 0; i < 19; ++i) {
    ASSERT_TRUE(drawers[static_cast<size_t>(i)]->pipelineState) << i;
    auto first = glitch(i, 1.0f);
    // The time is given in seconds but kept in milliseconds.
    EXPECT_EQ(drawers[static_cast<size_t>(i)]->videoFrameTime, 1000.0f);
    // Rendering again at the same time must match to the bit, which rules out effects fed by a
    // clock or a running random state.
    EXPECT_EQ(maxDifference(*glitch(i, 1.0f), *first), 0) << "glitch " << i << " is not deterministic";
    EXPECT_GT(maxDifference(*first, *picture), 8) << "glitch " << i << " leaves the picture as it was";
    EXPECT_GT(maxDifference(*glitch(i, 1.37f), *first), 8) << "glitch " << i << " does not change over time";
    at1s.push_back(first);
  }
  for (int i = 0; i < 19; ++i) {
    // Starting at i + 1 compares each of the 171 pairs once.
    for (int j = i + 1; j < 19; ++j) {
      EXPECT_GT(maxDifference(*at1s[static_cast<size_t>(i)], *at1s[static_cast<size_t>(j)]), 8)
          << "glitches " << i << " and " << j << " look alike";
    }
  }
}

TEST_F(GlitchTest, ChannelSplitQuantiseAndInvertBandsMatchTheCpuFormula) {
  // In milliseconds, as the formulas below use it; the calls divide by 1000 because the drawer
  // takes seconds.
  const float t = 1234.0f;
  // 0: red and blue slide apart.
  float off = 0.012f * (1.0f + 0.5f * std::sin(std::fmod(t, 2000.0f) / 2000.0f * 6.2831853f));
  EXPECT_LE(maxDifference(*glitch(0, t / 1000),
                          [&](int x, int y) {
                            float u = (x + 0.5f) / 64, v = (y + 0.5f) / 36;
                            RGBA c = pixel(*picture, x, y);
                            // Green and alpha stay in place while red is read from the right and
                            // blue from the left. At t = 1234 the offset is about 0.008 of the
                            // width, or half a pixel of 64, so the reference has to interpolate as
                            // well.
                            return RGBA{sample(*picture, u + off, v)[0], c[1], sample(*picture, u - off, v)[2], c[3]};
                          }),
            1);
  // 4: 4 + floor(mod(t / 250, 4)) levels.
  float levels = 4.0f + std::floor(std::fmod(t / 250.0f, 4.0f));
  EXPECT_LE(maxDifference(*glitch(4, t / 1000),
                          [&](int x, int y) {
                            RGBA c = pixel(*picture, x, y);
                            // Rounds to the nearest of the evenly spaced levels. At t = 1234 there
                            // are 4, so 0.4 becomes floor(0.4 * 3 + 0.5) / 3 = 1/3. Alpha is left
                            // out of the loop.
                            for (int i = 0; i < 3; ++i) c[i] = std::floor(c[i] * (levels - 1) + 0.5f) / (levels - 1);
                            return c;
                          }),
            1);
  // 9: bands of 12 rows flip to their negative.
  uint32_t step = static_cast<uint32_t>(std::floor(t / 100.0f));
  EXPECT_LE(maxDifference(*glitch(9, t / 1000),
                          [&](int x, int y) {
                            // The 36 rows split into 12 bands of 3 rows each: row 7 gives
                            // floor(7.5 / 36 * 12) = 2.
                            float band = std::floor((y + 0.5f) / 36 * 12);
                            // The step is 12 at t = 1234 and changes every 100 ms, which
                            // reshuffles the bands. A band flips on its own draw below 0.3, and
                            // the band picked by the second draw flips whatever its own draw was.
                            bool invert = rand(step, static_cast<uint32_t>(band)) < 0.3f ||
                                          band == std::floor(rand(step, 77u) * 12);
                            RGBA c = pixel(*picture, x, y);
                            return invert ? RGBA{1 - c[0], 1 - c[1], 1 - c[2], c[3]} : c;
                          }),
            1);
}

// ---- What the drawers hand to their functions, seen through a probe shader library.

class ProbeLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved = core::Paths::bundle();
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("compositor_probe_bundle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "reelforge/shaders");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // bundle path points to it. Each probe function writes its inputs into colour channels, scaled
    // to fit 0 to 1.
    std::ofstream(dir / "reelforge/shaders/probe.glsl") << R"(
//@ vertex simplePass_vertex lookup_filter_vertex glitch_filter_0_vertex glitch_filter_18_vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() { uv = texCoord; gl_Position = vec4(position.x, -position.y, 0.0, 1.0); }
//@ common fragment
in vec2 uv;
out vec4 color;
uniform sampler2D fragmentTexture0;
//@ fragment simplePass_fragment
uniform int fragmentBuffer0;
void main() { color = vec4(float(fragmentBuffer0) / 255.0, 0.0, 0.0, 1.0); }
//@ fragment lookup_filter_fragment
uniform sampler2D fragmentTexture1;
uniform float fragmentBuffer0;
void main() {
  color = vec4(texture(fragmentTexture0, uv).r, texture(fragmentTexture1, uv).g, fragmentBuffer0 * 0.5, 1.0);
}
//@ fragment glitch_filter_0_fragment glitch_filter_18_fragment
uniform float fragmentBuffer0;
uniform float fragmentBuffer1;
void main() { color = vec4(fragmentBuffer0 / 10000.0, fragmentBuffer1, 0.0, 1.0); }
)";
    // Drawers must be created after this call to find the probe functions.
    core::Paths::setBundle(dir.string());
  }
  void TearDown() override {
    // Restores the path before deleting the directory, so the process is never left pointing at a
    // bundle that is gone.
    core::Paths::setBundle(saved);
    std::filesystem::remove_all(dir);
  }
  std::string saved;
  std::filesystem::path dir;
};

TEST_F(ProbeLibraryTest, DrawersBindTheirConstantsAndTextures) {
  auto in = media::PixelBuffer::create(4, 4);
  in->fill(0, 0, 200, 255);  // red 200
  auto lookup = media::PixelBuffer::create(4, 4);
  lookup->fill(0, 100, 0, 255);  // green 100
  auto out = renderTarget(4, 4);

  auto glitch = GlitchEffectDrawer::create(18);
  ASSERT_TRUE(glitch->pipelineState);
  // 2.5 s becomes 2500 ms, and the probe divides by 10000, so red shows 0.25. Green shows the
  // second constant unscaled.
  glitch->doGlitchEffect(kQuad, kCoordinates, true, textureOf(in), out, 2.5f);
  EXPECT_EQ(glitch->videoFrameTime, 2500.0f);
  RGBA p = pixel(*pixelsOf(out), 1, 1);
  EXPECT_EQ(toByte(p[0]), toByte(0.25f));  // 2500 ms
  EXPECT_EQ(toByte(p[1]), toByte(0.25f));  // slider

  // The input has no green and the lookup has no red, so swapped texture slots would give 0 in
  // both channels.
  LookupFilterDrawer::create()->doFilter(kQuad, kCoordinates, true, textureOf(in), textureOf(lookup), out);
  p = pixel(*pixelsOf(out), 2, 2);
  EXPECT_EQ(toByte(p[0]), 200);           // input at texture 0
  EXPECT_EQ(toByte(p[1]), 100);           // lookup at texture 1
  EXPECT_EQ(toByte(p[2]), toByte(0.5f));  // intensity 1.0 at buffer 0

  auto simple = SimplePassDrawer::create();
  // The grey switch arrives as an integer that the probe divides by 255, so off reads back as byte
  // 0 and on as byte 1. Off is tested first because the switch does not go back.
  simple->doSimplePass(kQuad, kCoordinates, true, false, textureOf(in), out);
  EXPECT_EQ(toByte(pixel(*pixelsOf(out), 0, 0)[0]), 0);
  simple->doSimplePass(kQuad, kCoordinates, true, true, textureOf(in), out);
  EXPECT_EQ(toByte(pixel(*pixelsOf(out), 0, 0)[0]), 1);
}

TEST_F(ProbeLibraryTest, GlitchFunctionNamesCarryTheIndexInDecimal) {
  EXPECT_EQ(GlitchEffectDrawer::vertexFunctionName(18), "glitch_filter_18_vertex");
  EXPECT_EQ(GlitchEffectDrawer::fragmentFunctionName(0), "glitch_filter_0_fragment");
  EXPECT_TRUE(GlitchEffectDrawer::create(0)->pipelineState);
  // The probe library has no pair for 7: the drawer is made without a pipeline, and a pass
  // through it still clears its destination.
  auto missing = GlitchEffectDrawer::create(7);
  EXPECT_FALSE(missing->pipelineState);
  auto out = renderTarget(2, 2);
  auto white = media::PixelBuffer::create(2, 2);
  white->fill(255, 255, 255, 255);
  // White from a working pass goes in first, so the zero below proves that the drawer without a
  // pipeline cleared the target.
  SimplePassDrawer::create()->doSimplePass(kQuad, kCoordinates, true, false, textureOf(white), out);
  missing->doGlitchEffect(kQuad, kCoordinates, true, textureOf(white), out, 1.0f);
  EXPECT_EQ(pixel(*pixelsOf(out), 1, 1), (RGBA{0, 0, 0, 0}));
}

// ---- The built-in lookup images generated into the bundle

const char* const kCategoryNames[] = {"Basic", "Glitch", "Duotone", "B&W", "Summer", "Vintage", "Western"};

TEST(BuiltInLookupImagesTest, EachCategoryHasTheIdentityAndFiveDistinctGrades) {
  auto dc = DataController::allocInit();
  auto identity = identityLookup();
  // Category 1 is left out because its rows have no images.
  for (int64_t c : {0, 2, 3, 4, 5, 6}) {
    std::vector<std::shared_ptr<media::PixelBuffer>> images;
    for (int64_t f = 0; f < 6; ++f) {
      auto path = dc->lookupImagePathForFilterCategory(c, f);
      ASSERT_TRUE(path) << c << "," << f;
      // The controller returns a path relative to the bundle.
      auto image = gpu::Image::load(core::Paths::bundle() + "/" + *path);
      ASSERT_TRUE(image) << *path;
      // 512 is 8 squares of 64 texels along each side.
      ASSERT_EQ(image->pixels->width(), 512);
      ASSERT_EQ(image->pixels->height(), 512);
      images.push_back(image->pixels);
    }
    EXPECT_LE(maxDifference(*images[0], *identity), 1) << kCategoryNames[c] << " row 0 is not the identity";
    for (size_t i = 1; i < 6; ++i) {
      EXPECT_GT(maxDifference(*images[i], *identity), 20) << kCategoryNames[c] << " " << i;
      for (size_t j = i + 1; j < 6; ++j) EXPECT_GT(maxDifference(*images[i], *images[j]), 10) << kCategoryNames[c];
    }
    // Rows run from 0 to 5, so 6 is the first one past the end and gives no path.
    EXPECT_FALSE(dc->lookupImagePathForFilterCategory(c, 6));
  }
  EXPECT_FALSE(dc->lookupImagePathForFilterCategory(1, 0));  // glitch rows are passes, not images
}

// One saved (category, filter) pair names one lookup image wherever it is read: the catalogue's
// numbering is the system's, the renderer's answer is the clip's pair, the downloaded-name form
// names the same category and row, and a project saved and resumed keeps the pair.
TEST(BuiltInLookupImagesTest, OneSavedPairNamesTheSameImageEverywhere) {
  auto dc = DataController::allocInit();
  std::vector<std::string> expected;
  for (int c = 0; c < 7; ++c) expected.push_back(fmt::format("{}-{}", c, kCategoryNames[c]));
  EXPECT_EQ(dc->getArrFilterCategoryName(), expected);

  dc->removeAllMediaProperty();
  auto clip = std::make_shared<VideoProperty>();
  dc->addTransitionProperty(CoreData::getNoneTransitionProperty());
  dc->addMediaProperty(clip);
  // The filter update in the loop names no clip, so the one just added has to be the selected one.
  dc->setSelectedMediaCellIndex(0);
  // Ending with (0, 0) checks that zeros replace an earlier choice.
  for (auto [category, filter] : {std::pair<int64_t, int64_t>{3, 2}, {5, 4}, {0, 0}}) {
    dc->updateVideoPropertyWithAppliedFilterCategory(category, filter);
    // Saved and resumed.
    auto resumed =
        std::dynamic_pointer_cast<VideoProperty>(MediaProperty::recordWithArchivedData(clip->archivedData()));
    ASSERT_TRUE(resumed);
    // Puts the resumed clip in place of the original, so the answers below can only come from the
    // archived data.
    dc->removeAllMediaProperty();
    dc->addTransitionProperty(CoreData::getNoneTransitionProperty());
    dc->addMediaProperty(resumed);
    dc->publishRenderState();
    TrackInfo info;
    info.intIndex = 0;
    const int64_t c = dc->getFilterCategoryForTrackInfo(info), f = dc->getFilterIndexForTrackInfo(info);
    EXPECT_EQ(std::pair(c, f), std::pair(category, filter));
    auto path = dc->lookupImagePathForFilterCategory(c, f);
    ASSERT_TRUE(path);
    // The filter number is padded to two digits: (3, 2) gives filters/3-B&W/filter02/lookup.png.
    EXPECT_EQ(*path, fmt::format("filters/{}-{}/filter{:02}/lookup.png", category, kCategoryNames[category], filter));
    EXPECT_TRUE(std::filesystem::is_regular_file(core::Paths::bundle() + "/" + *path));
    // The downloaded form, read back from the bundled path's folder names.
    int pathCategory = -1, pathFilter = -1;
    // The starred conversion skips the category name without being counted, which is why two
    // matches are expected. %d reads the padded 02 as decimal 2.
    ASSERT_EQ(std::sscanf(path->c_str(), "filters/%d-%*[^/]/filter%d/", &pathCategory, &pathFilter), 2);
    EXPECT_EQ(fmt::format("Filters{}filter{:02}lookup.png", pathCategory, pathFilter),
              fmt::format("Filters{}filter{:02}lookup.png", category, filter));
    // The next round edits the resumed clip, since the controller no longer holds the old one.
    clip = resumed;
  }
  dc->removeAllMediaProperty();
  // Publishes the emptied project too, so this clip does not linger in the published state.
  dc->publishRenderState();
}

}  // namespace
}  // namespace reelforge

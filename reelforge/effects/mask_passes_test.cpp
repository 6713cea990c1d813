#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "reelforge/compositor/metal_resources.h"
#include "reelforge/effects/alpha_controlled_increaser.h"
#include "reelforge/effects/effect_pass_references.h"
#include "reelforge/effects/mask_size_increaser.h"
#include "reelforge/effects/smooth_object_increaser.h"
#include "reelforge/effects/sobel_edge_drawer.h"

namespace reelforge {
namespace {

using namespace testing;

constexpr int kGrid = 360;
const core::Size kGridSize{kGrid, kGrid};

// A mask as a mask movie codes it: a block, a disc, a line two pixels wide, a single stray
// pixel and a soft edge (a grey ramp through the threshold), with some codec noise below the
// threshold. At the draw size by default; a wider mask stretches the shapes across its width,
// so the grid reads it between its pixels.
std::shared_ptr<media::PixelBuffer> maskFixture(int width = kGrid) {
  auto b = media::PixelBuffer::create(width, kGrid);
  for (int y = 0; y < kGrid; ++y) {
    for (int mx = 0; mx < width; ++mx) {
      const int x = mx * kGrid / width;
      bool person = (x >= 60 && x < 140 && y >= 80 && y < 260) ||
                    ((x - 250) * (x - 250) + (y - 120) * (y - 120) < 1600) ||
                    (x >= 200 && x < 330 && (y == 290 || y == 291)) || (x == 300 && y == 40);
      uint8_t grey = person ? 250 : static_cast<uint8_t>(hash(x * 977 + y) % 40);  // noise stays under 0.3
      if (y >= 320 && y < 340 && x >= 20 && x < 275) grey = static_cast<uint8_t>(x - 20);
      uint8_t* p = b->baseAddress() + b->bytesPerRow() * y + 4 * mx;
      p[0] = p[1] = p[2] = grey;
      p[3] = 255;
    }
  }
  return b;
}

// Garbage in the target first: every pass must replace all of it.
std::shared_ptr<gpu::Texture> dirtyTarget() { return textureOf(testPicture(kGrid, kGrid, 7, true)); }

// A mask of the grid's size is read texel for texel; a wider one (as a mask movie for a wide clip)
// is thresholded onto the grid once before the pass, which must read the same spots of it.
// Read between its pixels, the wider mask is filtered with the rasteriser's 8-bit weights: a few
// levels off the float reference where it is soft, far more for a tap at the wrong spot.
class MaskPassesOfMaskWidth : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(MaskPasses, MaskPassesOfMaskWidth, ::testing::Values(kGrid, 640));

TEST_P(MaskPassesOfMaskWidth, EachPassMatchesItsCpuReferenceAndReplacesTheTarget) {
  auto mask = maskFixture(GetParam());
  const int tolerance = GetParam() == kGrid ? 2 : 8;
  auto input = textureOf(mask);
  auto sobel = SobelEdgeDrawer::create();
  auto sizeIncreaser = MaskSizeIncreaser::create();
  auto alphaIncreaser = AlphaControlledIncreaser::create();
  auto smooth = SmoothObjectIncreaser::create();
  const std::array<float, 4> half{0.5f, 0.5f, 0.5f, 0.5f};

  struct Case {
    const char* name;
    std::function<bool(const std::shared_ptr<gpu::Texture>&)> draw;
    std::function<RGBA(int, int)> reference;
  };
  const std::vector<Case> cases = {
      {"sobel", [&](auto& out) { return sobel->createMaskOutline(input, kGridSize, out); },
       [&](int x, int y) { return sobelAt(*mask, x, y, kGrid, kGrid); }},
      {"grow 5", [&](auto& out) { return sizeIncreaser->drawOutline(input, 5, kGridSize, out); },
       [&](int x, int y) { return maskSizeIncreaseAt(*mask, x, y, 5, kGrid, kGrid); }},
      {"grow 7", [&](auto& out) { return sizeIncreaser->drawOutline(input, 7, kGridSize, out); },
       [&](int x, int y) { return maskSizeIncreaseAt(*mask, x, y, 7, kGrid, kGrid); }},
      {"grow 7 drawn with grow 5",
       [&](auto& out) {
         return sizeIncreaser->drawOutlines(input, {{5, dirtyTarget()}, {7, out}}, kGridSize);
       },
       [&](int x, int y) { return maskSizeIncreaseAt(*mask, x, y, 7, kGrid, kGrid); }},
      {"alpha grow 12", [&](auto& out) { return alphaIncreaser->drawOutline(input, 12, kGridSize, out); },
       [&](int x, int y) { return alphaControlledIncreaseAt(*mask, x, y, 12, kGrid, kGrid); }},
      {"smooth grow 22",
       [&](auto& out) {
         return smooth->drawOutline(input, 22, {0.5f, 0.5f, 0.5f, 0.5f}, kGridSize, out);
       },
       [&](int x, int y) { return smoothIncreaseAt(*mask, x, y, 22, half, kGrid, kGrid); }},
  };
  for (const auto& c : cases) {
    auto out = dirtyTarget();
    ASSERT_TRUE(c.draw(out)) << c.name;
    auto got = pixelsOf(out);
    // Blended passes: one rounding in the colour and one more in alpha's square.
    EXPECT_LE(maxDifference(*got, c.reference), tolerance) << c.name;
  }
}

TEST(MaskPasses, IntensitiesWeighTheRingsFromTheInsideOutAndTheCallersArrayIsKept) {
  auto mask = maskFixture();
  auto smooth = SmoothObjectIncreaser::create();
  const std::vector<float> innerOnly{1.0f, 0.0f, 0.25f, 0.0f};
  const std::vector<float> before = innerOnly;
  auto out = renderTarget(kGrid, kGrid);
  ASSERT_TRUE(smooth->drawOutline(textureOf(mask), 20, innerOnly, kGridSize, out));
  EXPECT_EQ(innerOnly, before);
  const std::array<float, 4> weights{1.0f, 0.0f, 0.25f, 0.0f};
  EXPECT_LE(maxDifference(*pixelsOf(out),
                          [&](int x, int y) { return smoothIncreaseAt(*mask, x, y, 20, weights, kGrid, kGrid); }),
            2);
}

TEST(MaskPasses, AMaskOfAnotherSizeIsReadOverTheWholeGrid) {
  // A 64 x 36 mask whose left half is the person: the grid sees the same split.
  auto small = media::PixelBuffer::create(64, 36);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = small->baseAddress() + small->bytesPerRow() * y + 4 * x;
      p[0] = p[1] = p[2] = x < 32 ? 255 : 0;
      p[3] = 255;
    }
  }
  auto out = renderTarget(kGrid, kGrid);
  ASSERT_TRUE(MaskSizeIncreaser::create()->drawOutline(textureOf(small), 5, kGridSize, out));
  auto got = pixelsOf(out);
  EXPECT_EQ(pixel(*got, 170, 100)[0], 1.0f);  // inside
  EXPECT_EQ(pixel(*got, 184, 100)[0], 1.0f);  // within 5 grid pixels of the edge at 180
  EXPECT_EQ(pixel(*got, 190, 100)[0], 0.0f);  // beyond
}

}  // namespace
}  // namespace reelforge

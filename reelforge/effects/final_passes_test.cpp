/*
 * Renders six effects through EffectSelector and compares the result with the same formulas worked
 * out on the CPU. The fixture builds a synthetic person mask and two test pictures, from which
 * reference passes produce the grown masks and outline bands the effects depend on. Each case then
 * combines those buffers per pixel into the expected colour and bounds the largest difference from
 * the rendered target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "reelforge/compositor/metal_resources.h"
#include "reelforge/effects/effect_pass_references.h"
#include "reelforge/effects/effect_selector.h"

namespace reelforge {
namespace {

using namespace testing;

// Everything at the draw size, so every tap of every pass lands on a texel centre and the
// references see exactly the bytes the GPU passes hand on.
constexpr int kGrid = 360;
// Intensities for the band passes: the same outline is grown at half or full strength, depending
// on the effect.
const std::array<float, 4> kHalf{0.5f, 0.5f, 0.5f, 0.5f};
const std::array<float, 4> kWhole{1.0f, 1.0f, 1.0f, 1.0f};

float smooth(float e0, float e1, float x) { return smoothstep(e0, e1, x); }
// Clamps the colour to 0...1 and makes it opaque, since the formulas below can go beyond what a
// stored pixel holds.
RGBA rgb1(float r, float g, float b) {
  return {std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), 1.0f};
}
// Screen blend, equal to 1 - (1 - base)(1 - light): 0.5 over 0.5 gives 0.75, and zero light leaves
// the base as it was.
float screen(float base, float light) { return base + light - base * light; }

// A body of 100 x 210 pixels with a disc of radius 30 centred at (180, 60) as the head. The disc's
// lowest row is 89 and the body starts at 90, so they form one shape. Values are only 0 or 255,
// which puts the mask's edge exactly between two pixels.
std::shared_ptr<media::PixelBuffer> personMask() {
  auto b = media::PixelBuffer::create(kGrid, kGrid);
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      const bool person =
          (x >= 130 && x < 230 && y >= 90 && y < 300) || ((x - 180) * (x - 180) + (y - 60) * (y - 60) < 900);
      uint8_t* p = b->baseAddress() + b->bytesPerRow() * y + 4 * x;
      p[0] = p[1] = p[2] = person ? 255 : 0;
      p[3] = 255;
    }
  return b;
}

class FinalPasses : public ::testing::Test {
protected:
  void SetUp() override {
    VideoEditingConstants::setVideoRenderSize({kGrid, kGrid});
    mask = personMask();
    frame = testPicture(kGrid, kGrid, 3);
    image = testPicture(kGrid, kGrid, 8, true);
  }
  void TearDown() override { MetalSharedItem::shared()->flushCommandQueue(); }

  // The Sobel outline of the mask, grown smoothly: the band as the GPU stores it.
  std::shared_ptr<media::PixelBuffer> band(float increment, const std::array<float, 4>& intensity) const {
    // The outline goes through a byte buffer before it is grown, so the second pass sees the same
    // rounding as one reading a stored texture.
    auto outline = referencePass(kGrid, kGrid, [&](int x, int y) { return sobelAt(*mask, x, y, kGrid, kGrid); });
    return referencePass(kGrid, kGrid, [&](int x, int y) {
      return smoothIncreaseAt(*outline, x, y, increment, intensity, kGrid, kGrid);
    });
  }
  // Grows the filled mask itself, without taking its outline first.
  std::shared_ptr<media::PixelBuffer> grown(int increment) const {
    return referencePass(kGrid, kGrid,
                         [&](int x, int y) { return maskSizeIncreaseAt(*mask, x, y, increment, kGrid, kGrid); });
  }

  std::shared_ptr<media::PixelBuffer> mask, frame, image;
};

TEST_F(FinalPasses, EachDrawerMatchesItsCpuReferenceAfterItsMaskPasses) {
  EffectSelector selector;
  auto glow = band(22, kHalf), stars = band(22, kWhole), small = band(20, kHalf), big = band(20, kWhole);
  // Unlike the bands, the halo grows the filled mask, so it covers the person too; the streak
  // formula subtracts the person again.
  auto halo = referencePass(kGrid, kGrid,
                            [&](int x, int y) { return smoothIncreaseAt(*mask, x, y, 22, kWhole, kGrid, kGrid); });
  auto grain = referencePass(kGrid, kGrid,
                             [&](int x, int y) { return alphaControlledIncreaseAt(*mask, x, y, 12, kGrid, kGrid); });
  auto ring5 = grown(5), ring7 = grown(7);
  auto M = textureOf(mask), F = textureOf(frame), E = textureOf(image);

  struct Case {
    EffectType type;
    int tolerance;
    std::function<RGBA(int, int)> reference;
  };
  const std::vector<Case> cases = {
      {EffectType::pinkGlow, 1,
       [&](int x, int y) {
         RGBA f = pixel(*frame, x, y), e = pixel(*image, x, y);
         // With an opaque image, a glow of 0.5 gives 0.8, and from 0.625 upwards the amount stays
         // at 1.
         const float amount = std::min(e[3] * pixel(*glow, x, y)[0] * 1.6f, 1.0f);
         return rgb1(screen(f[0], e[0] * amount), screen(f[1], e[1] * amount), screen(f[2], e[2] * amount));
       }},
      {EffectType::stars, 1,
       [&](int x, int y) {
         RGBA f = pixel(*frame, x, y), e = pixel(*image, x, y);
         // The factor 1.5 makes the image fully replace the frame once alpha times band reaches
         // two thirds.
         const float a = std::clamp(e[3] * pixel(*stars, x, y)[0] * 1.5f, 0.0f, 1.0f);
         return rgb1(f[0] + (e[0] - f[0]) * a, f[1] + (e[1] - f[1]) * a, f[2] + (e[2] - f[2]) * a);
       }},
      {EffectType::disco, 1,
       [&](int x, int y) {
         RGBA f = pixel(*frame, x, y), e = pixel(*image, x, y);
         const float s = pixel(*small, x, y)[0], b = pixel(*big, x, y)[0];
         const float k = std::clamp(s * e[3], 0.0f, 1.0f) * 0.5f;
         RGBA c;
         for (int i = 0; i < 3; ++i) {
           const float light = e[i] * e[3];
           // Screens the light over the frame by the full-strength band, then mixes in plain light
           // by at most one half. For frame 0.2, opaque image 0.5, s = 0.5 and b = 1: light is
           // 0.5, k is 0.25, the screen gives 0.6, and the result is 0.45 + 0.125 = 0.575.
           c[i] = screen(f[i], light * b) * (1 - k) + light * k;
         }
         return rgb1(c[0], c[1], c[2]);
       }},
      {EffectType::streak, 2,
       [&](int x, int y) {
         RGBA f = pixel(*frame, x, y), e = pixel(*image, x, y);
         const float person = smooth(0.3f, 0.7f, pixel(*mask, x, y)[0]);
         // Inside the person the difference is 0 or less and clamps to 0, so the streaks stay
         // outside the silhouette.
         const float h = std::clamp(pixel(*halo, x, y)[0] - person, 0.0f, 1.0f);
         const float a = std::clamp(e[3] * h * 1.5f, 0.0f, 1.0f);
         // Opaque fragments blended over the cleared target: stored as they are.
         return blendOver(rgb1(f[0] + (e[0] - f[0]) * a, f[1] + (e[1] - f[1]) * a, f[2] + (e[2] - f[2]) * a),
                          {0, 0, 0, 0});
       }},
      {EffectType::goldGrain, 1,
       [&](int x, int y) {
         RGBA f = pixel(*frame, x, y), e = pixel(*image, x, y);
         const float g = pixel(*grain, x, y)[0];
         // Fades out where the grown mask is nearly full, leaving only its soft rim. At g = 0.96
         // the smoothstep is 0.5 and the border 0.48; from 0.99 up it is 0.
         const float border = g * (1 - smooth(0.93f, 0.99f, g));
         const float a = std::clamp(e[3] * border * 1.5f, 0.0f, 1.0f);
         RGBA c;
         // Mixes the image in first, then screens 35% of it on top: with a = 1 and an image value
         // of 0.5 the result is 0.5875.
         for (int i = 0; i < 3; ++i) c[i] = screen(f[i] + (e[i] - f[i]) * a, e[i] * a * 0.35f);
         return rgb1(c[0], c[1], c[2]);
       }},
      {EffectType::outlines1, 2,
       [&](int x, int y) {
         // The same mask now and two frames back: the second ring is drawn over the first.
         RGBA e = pixel(*image, x, y);
         // Subtracting the smaller growth from the larger cancels the interior and leaves a band
         // around the person.
         const float ring = std::clamp(pixel(*ring7, x, y)[0] - pixel(*ring5, x, y)[0], 0.0f, 1.0f);
         RGBA once = blendOver({e[0], e[1], e[2], e[3] * ring}, pixel(*frame, x, y));
         // Blending twice is not the same as doubling the alpha: at a coverage of 0.5, a quarter
         // of the frame remains, not none.
         return blendOver({e[0], e[1], e[2], e[3] * ring}, once);
       }},
  };
  for (const auto& c : cases) {
    auto out = renderTarget(kGrid, kGrid);
    // One selector serves all cases at time zero; equal times don't clear the history, and every
    // entry has the same mask, so the order of cases doesn't change the outline result. The image
    // is passed for both slots, which satisfies the two-image effect.
    ASSERT_TRUE(selector.applyEffect(rawValue(c.type), M, F, core::Time::zero(), E, E, out)) << rawValue(c.type);
    EXPECT_LE(maxDifference(*pixelsOf(out), c.reference), c.tolerance) << rawValue(c.type);
  }
}

}  // namespace
}  // namespace reelforge

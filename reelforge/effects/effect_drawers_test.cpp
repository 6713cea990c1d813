/*
 * Draws effects on small pictures and compares the pixels read back with the same formulas worked
 * out on the CPU. The fixture sets the canvas and makes one frame and one mask; a drawing test
 * uploads them, draws into a destination and gives maxDifference the expected picture, mostly as a
 * function of the pixel position. The last test instead runs the whole selector and looks at which
 * textures its drawers still hold.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "reelforge/compositor/metal_resources.h"
#include "reelforge/effects/effect_pass_references.h"
#include "reelforge/effects/effect_selector.h"

namespace reelforge {
namespace {

using namespace testing;

constexpr int kW = 64;
constexpr int kH = 36;

// Alpha is mixed like the colours, so the references below set it to 1 afterwards to match an
// opaque output.
RGBA mix(const RGBA& a, const RGBA& b, float t) {
  RGBA out;
  for (int i = 0; i < 4; ++i) out[i] = a[i] * (1 - t) + b[i] * t;
  return out;
}

// Where a pixel of the output samples the effect image, from the aspect-fill coordinates.
struct EffectCoordinates {
  float u0, v0, su, sv;
  static EffectCoordinates of(const media::PixelBuffer& image) {
    std::vector<float> c(8);
    BasicDrawer::adjustTextureCoordToMaintainImageAspectRatio(
        {kW, kH}, {static_cast<double>(image.width()), static_cast<double>(image.height())}, c);
    // The corners come in the order bottom left, bottom right, top left, top right, so c[4] and
    // c[5] are the top-left corner. An image twice as wide as the canvas gives u0 = 0.25, su =
    // 0.5, v0 = 0 and sv = 1.
    return {c[4], c[5], c[6] - c[4], c[1] - c[5]};  // top-left corner and extent
  }
  RGBA sampleAt(const media::PixelBuffer& image, int x, int y) const {
    return sample(image, u0 + su * (x + 0.5f) / kW, v0 + sv * (y + 0.5f) / kH);
  }
};

class EffectDrawers : public ::testing::Test {
protected:
  void SetUp() override {
    // prepareEffectCoordinates reads this static size and EffectCoordinates::of assumes the same
    // one, so it must be set before a drawer runs.
    VideoEditingConstants::setVideoRenderSize({kW, kH});
    frame = testPicture(kW, kH, 3);
    // At the frame's size, so that every tap lands on a texel centre: interpolation rounds
    // differently on every GPU, and the threshold would magnify it.
    mask = testPicture(kW, kH, 5);
  }
  // Nothing may still run on the GPU thread when the process exits.
  void TearDown() override { MetalSharedItem::shared()->flushCommandQueue(); }
  // Coordinates of pixel centres: u(0) is 0.5 / 64, not 0.
  static float u(int x) { return (x + 0.5f) / kW; }
  static float v(int y) { return (y + 0.5f) / kH; }
  // A dirty destination: every drawer must replace (or, for Outlines, cover) all of it.
  static std::shared_ptr<gpu::Texture> destination() { return textureOf(testPicture(kW, kH, 11, true)); }

  std::shared_ptr<media::PixelBuffer> frame, mask;
};

TEST_F(EffectDrawers, AspectFillCoordinatesOfTheEffectImage) {
  struct Row {
    int width, height;
    float u0, u1, v0, v1;
  };
  const Row rows[] = {
      {kW * 3, kH * 3, 0, 1, 0, 1},      // the canvas's aspect: the whole image, upright
      {kW * 2, kH, 0.25f, 0.75f, 0, 1},  // twice as wide: the middle half across
      {kW, kH * 2, 0, 1, 0.25f, 0.75f},  // twice as tall: the middle half down
  };
  for (const auto& r : rows) {
    // The -1 lies outside the range of the wanted coordinates, so an entry the function fails to
    // write shows up as a mismatch.
    std::vector<float> c(8, -1);
    BasicDrawer::adjustTextureCoordToMaintainImageAspectRatio({kW, kH}, {double(r.width), double(r.height)}, c);
    const std::vector<float> want{r.u0, r.v1, r.u1, r.v1, r.u0, r.v0, r.u1, r.v0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], want[i], 1e-6) << r.width << "x" << r.height << " at " << i;
  }
}

TEST_F(EffectDrawers, SceneAndOrbPassesMatchTheirCpuReferences) {
  auto wide = testPicture(kW * 2, kH, 9, true);  // the effect (or back) image, cut to its middle
  auto front = testPicture(kW, kH, 13, true);    // placed by the back image's coordinates
  const auto at = EffectCoordinates::of(*wide);

  auto out = destination();
  ASSERT_TRUE(SceneEffectsDrawer::create()->drawEffect(textureOf(mask), textureOf(frame), textureOf(wide), out));
  EXPECT_LE(maxDifference(*pixelsOf(out),
                          [&](int x, int y) {
                            // The effect is laid over the frame by its own alpha, then the frame
                            // is put back by the mask, so where the mask value is 1 the person
                            // hides the effect.
                            RGBA f = pixel(*frame, x, y), e = at.sampleAt(*wide, x, y);
                            RGBA c = mix(mix(f, e, e[3]), f, maskValue(*mask, u(x), v(y)));
                            c[3] = 1;
                            return c;
                          }),
            1);

  out = destination();
  ASSERT_TRUE(OrbEffectsDrawer::create()->drawEffect(textureOf(mask), textureOf(frame), textureOf(wide),
                                                     textureOf(front), out));
  EXPECT_LE(maxDifference(*pixelsOf(out),
                          [&](int x, int y) {
                            // The front image has the canvas's aspect, yet it is sampled with the
                            // back image's coordinates, so only its middle half across shows.
                            RGBA f = pixel(*frame, x, y), b = at.sampleAt(*wide, x, y), fr = at.sampleAt(*front, x, y);
                            RGBA c = mix(mix(f, b, b[3]), f, maskValue(*mask, u(x), v(y)));
                            // Mixed after the person is restored, so the front image can cover the
                            // person while the back one cannot.
                            c = mix(c, fr, fr[3]);
                            c[3] = 1;
                            return c;
                          }),
            1);
}

TEST_F(EffectDrawers, EchoPassesMatchTheirCpuReferences) {
  auto prevFrame = testPicture(kW, kH, 21);
  auto prevMask = testPicture(kW, kH, 22);
  auto olderFrame = testPicture(kW, kH, 23);
  auto olderMask = testPicture(kW, kH, 24);
  auto echo = PinkEchoDrawer::create();
  auto out = destination();
  ASSERT_TRUE(echo->drawEffect(textureOf(mask), textureOf(prevMask), textureOf(frame), textureOf(prevFrame), out));
  const auto tint = [](const RGBA& earlier, const std::array<float, 4>& colour) {
    // Six tenths of the tint and four of the earlier frame: a channel of 0.5 under a tint of 1
    // becomes 0.8.
    return mix(earlier, RGBA{colour[0], colour[1], colour[2], colour[3]}, 0.6f);
  };
  EXPECT_LE(maxDifference(*pixelsOf(out),
                          [&](int x, int y) {
                            float person = maskValue(*mask, u(x), v(y));
                            // The factor 1 - person keeps the echo out of the current silhouette
                            // where the two overlap.
                            float amount = maskValue(*prevMask, u(x), v(y)) * (1 - person) * echo->echoColor()[3];
                            RGBA c = mix(pixel(*frame, x, y), tint(pixel(*prevFrame, x, y), echo->echoColor()), amount);
                            c[3] = 1;
                            return c;
                          }),
            1);

  auto clone = CloneEffectDrawer::create();
  out = destination();
  ASSERT_TRUE(clone->drawEffect(textureOf(mask), textureOf(prevMask), textureOf(olderMask), textureOf(frame),
                                textureOf(prevFrame), textureOf(olderFrame), out));
  EXPECT_LE(maxDifference(*pixelsOf(out),
                          [&](int x, int y) {
                            float person = maskValue(*mask, u(x), v(y));
                            float older = maskValue(*olderMask, u(x), v(y)) * (1 - person) * clone->color2()[3];
                            float earlier = maskValue(*prevMask, u(x), v(y)) * (1 - person) * clone->color1()[3];
                            RGBA c = mix(pixel(*frame, x, y), tint(pixel(*olderFrame, x, y), clone->color2()), older);
                            // The more recent copy goes on last. Its colour has an alpha of 0.8,
                            // so where its mask is 1 and the person's is 0, only a fifth of what
                            // lies below remains.
                            c = mix(c, tint(pixel(*prevFrame, x, y), clone->color1()), earlier);
                            c[3] = 1;
                            return c;
                          }),
            1);
}

TEST_F(EffectDrawers, ATransparentOutlineLeavesTheFrameAsItWas) {
  // With alpha 0 throughout, this image should add nothing. As the destination starts out as
  // another picture, a match also shows that the frame replaced all of it.
  auto clear = media::PixelBuffer::create(kW, kH);
  clear->fill(0, 0, 0, 0);
  auto out = destination();
  ASSERT_TRUE(OutlineEffectDrawer::create()->applyEffect(textureOf(mask), textureOf(mask), textureOf(frame),
                                                         textureOf(clear), textureOf(clear), out));
  EXPECT_LE(maxDifference(*pixelsOf(out), *frame), 1);
}

TEST_F(EffectDrawers, NoIntermediateOutlivesACall) {
  // One selector serves all the types, so its drawers live on after the loop and a texture still
  // held would be seen below.
  EffectSelector selector;
  auto image = textureOf(testPicture(48, 48, 9, true));
  for (EffectType type : kAllEffectTypes) {
    auto out = renderTarget(kW, kH);
    // A non-fatal check, so that one failing type does not hide the others.
    EXPECT_TRUE(
        selector.applyEffect(rawValue(type), textureOf(mask), textureOf(frame), core::Time::zero(), image, image, out))
        << rawValue(type);
  }
  EXPECT_FALSE(selector.pinkGlowEffectDrawer->sobelEdgeTexture ||
               selector.pinkGlowEffectDrawer->pinkGlowOutlineTexture);
  EXPECT_FALSE(selector.starsEffectDrawer->sobelEdgeTexture || selector.starsEffectDrawer->starsOutlineTexture);
  EXPECT_FALSE(selector.discoEffectDrawer->sobelEdgeTexture || selector.discoEffectDrawer->discoOutlineSmallTexture ||
               selector.discoEffectDrawer->discoOutlineBigTexture);
  EXPECT_FALSE(selector.streakColorfulEffectDrawer->bigMaskTex);
  EXPECT_FALSE(selector.goldGrainEffectDrawer->bigMaskTex);
  EXPECT_FALSE(selector.outlineEffectsDrawer->texSmall || selector.outlineEffectsDrawer->texBig);
}

}  // namespace
}  // namespace reelforge

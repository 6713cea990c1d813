/*
 * Tests the texture pool, the lookup texture, the mask mode, the effect frame names and the
 * reduced render size. The pool, lookup and frame-loading tests make real textures, so they need a
 * working GPU device. Most state sits in a local MetalResources, but the video sizes are
 * process-wide, so the last test puts the render size back when it is done.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/compositor/metal_resources.h"
#include <unistd.h>
#include <string>

namespace reelforge {
namespace {

using namespace reelforge::testing;
namespace fs = std::filesystem;

TEST(MetalResourcesTest, TemporaryTexturePoolFollowsTheRenderSize) {
  MetalResources resources;
  EXPECT_EQ(resources.getRenderSize(), (core::Size{0, 0}));
  resources.setRenderSize({64, 36});
  auto first = resources.temporaryTextures().at(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 64);
  resources.setRenderSize({64, 36});  // the same size still rebuilds the texture
  auto second = resources.temporaryTextures().at(0);
  EXPECT_NE(first, second);

  // The earlier size changes left the index at zero, so the first take returns the rebuilt texture
  // and moves the index to 1.
  EXPECT_EQ(resources.getAvailableTemporaryTexture(), second);
  EXPECT_EQ(resources.availableTextureIndex(), 1u);
  EXPECT_EQ(resources.getAvailableTemporaryTexture(), nullptr);  // one texture per frame
  resources.resetAvailableTextureIndex();
  EXPECT_EQ(resources.getAvailableTemporaryTexture(), second);

  resources.setRenderSize({0, 0});  // no texture of no size, and no crash
  resources.resetAvailableTextureIndex();
  EXPECT_EQ(resources.getAvailableTemporaryTexture(), nullptr);
}

TEST(MetalResourcesTest, LookupTextureModeAndKey) {
  MetalResources resources;
  EXPECT_FALSE(resources.getLookupTexture());
  resources.setLookUpImage(gpu::Image{identityLookup(), 1.0});
  auto lookup = resources.getLookupTexture();
  ASSERT_TRUE(lookup);
  EXPECT_EQ(lookup->width(), 512);
  resources.setLookUpImage(std::nullopt);
  EXPECT_FALSE(resources.getLookupTexture());
  // The local reference keeps the texture alive after the resources have dropped theirs, as a
  // frame being drawn needs.
  EXPECT_EQ(lookup->width(), 512);  // a frame that took it keeps it

  EXPECT_FALSE(resources.shouldGenerateHumanMask());
  resources.shouldEnableHumanMask(true);
  EXPECT_TRUE(resources.shouldGenerateHumanMask());
  EXPECT_EQ(MetalResources::getKeyFromFilterCategory(2, 5), "category:2::fliter:5");
  EXPECT_EQ(MetalResources::sharedInstance(), MetalResources::sharedInstance());
}

TEST(MetalResourcesTest, EffectFrameNamesAndLoading) {
  struct Case {
    int32_t count, number;
    const char* name;
  };
  // 60 modulo 25 is 10, while 24 is the last frame of 25 and stays as it is. A count of zero skips
  // the modulo, and 10123 shows that a fifth digit is kept. The others cover one, three and four
  // digits.
  for (const auto& c :
       {Case{25, 60, "/fx/glow0010"}, Case{25, 24, "/fx/glow0024"}, Case{0, 10123, "/fx/glow10123"},
        Case{2000, 1234, "/fx/glow1234"}, Case{200, 123, "/fx/glow0123"}, Case{10, 7, "/fx/glow0007"}}) {
    EXPECT_EQ(MetalResources::effectFramePath("glow", c.count, c.number, "/fx"), c.name) << c.count << " " << c.number;
  }

  // The process id in the folder name keeps test processes that run at the same time out of each
  // other's files.
  auto dir = fs::temp_directory_path() / ("metal_resources_effect_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  gpu::Image frame{testPicture(30, 20), 1.0};
  ASSERT_TRUE(frame.writePNG((dir / "seq0003.png").string()));  // stored with its extension
  MetalResources resources;
  // Frame 13 of 10 wraps to 3. The name "seq0003" has no file of its own, so this load depends on
  // the ".png" fallback.
  auto texture = resources.getTextureForAiEffectImgSeq2("seq", 10, 13, dir.string());
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 30);
  // The image has a scale of 1, so its size in points equals its size in pixels and the rows are
  // copied without filtering; no difference is allowed.
  EXPECT_EQ(maxDifference(*pixelsOf(texture), *frame.pixels), 0);
  EXPECT_FALSE(resources.getTextureForAiEffectImgSeq1("seq", 10, 14, dir.string()));  // no such frame
  std::ofstream(dir / "seq0005.png") << "not a png";
  // This file exists but cannot be decoded, and it must give the same empty result as a missing
  // one.
  EXPECT_FALSE(resources.getTextureForAiEffectImgSeq1("seq", 10, 5, dir.string()));
  fs::remove_all(dir);
}

TEST(VideoEditingConstantsTest, SizesAndTheReducedRenderSize) {
  EXPECT_EQ(VideoEditingConstants::videoDrawSize(), (core::Size{360, 360}));
  // This expects the initial value, so a test that changes the size earlier in the same process
  // has to restore it.
  EXPECT_EQ(VideoEditingConstants::videoRenderSize(), (core::Size{480, 270}));
  EXPECT_EQ(VideoEditingConstants::getSmallerRenderSize(), (core::Size{640, 360}));
  struct Case {
    core::Size render, smaller;
  };
  // The cases cover a wide, a tall and a square size, then two without area, where the shorter
  // side is zero and the result must be zero too.
  for (const auto& c : {Case{{1920, 1080}, {640, 360}}, Case{{1080, 1920}, {360, 640}}, Case{{720, 720}, {360, 360}},
                        Case{{0, 0}, {0, 0}}, Case{{1920, 0}, {0, 0}}}) {
    VideoEditingConstants::setVideoRenderSize(c.render);
    EXPECT_EQ(VideoEditingConstants::getSmallerRenderSize(), c.smaller) << c.render.width << "x" << c.render.height;
  }
  VideoEditingConstants::setVideoRenderSize({480, 270});
}

}  // namespace
}  // namespace reelforge

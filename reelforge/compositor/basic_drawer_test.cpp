/*
 * Checks quad drawing and the shared device object by rendering small known pixel buffers into a
 * target, reading the pixels back and comparing them with values worked out on the CPU. A drawer
 * is made from two shader function names and draws with the vertex and texture buffers built last,
 * so changing its arrays has no effect until the buffers are rebuilt. The later tests turn to
 * MetalSharedItem, which supplies the textures and buffers and reads finished images back. Log
 * capture and the bundle path are process-wide, so tests that change them must undo it or do it in
 * a child process.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "reelforge/compositor/basic_drawer.h"
#include "reelforge/compositor/drawer_test_support.h"

namespace reelforge {
namespace {

using namespace reelforge::testing;

// The size is odd and not square, so a flipped axis or a half-texel shift would change some pixel,
// and a difference of 0 allows no blending between neighbours.
TEST(BasicDrawerTest, NewDrawerCopiesTheWholeInputUprightAndSamplesOnlyTheFirstInput) {
  auto drawer = BasicDrawer::create("basic_vertex", "basic_fragment");
  ASSERT_TRUE(drawer->pipelineState);
  // Corners run bottom-left, bottom-right, top-left, top-right. The bottom-left corner (-1, -1) is
  // paired with texture (0, 1), the last picture row, which keeps the result upright.
  EXPECT_EQ(drawer->vertexData, (std::vector<float>{-1, -1, 1, -1, -1, 1, 1, 1}));
  EXPECT_EQ(drawer->textureData, (std::vector<float>{0, 1, 1, 1, 0, 0, 1, 0}));
  // 8 floats of 4 bytes each.
  EXPECT_EQ(drawer->vertexBuffer->length(), 32u);
  auto picture = testPicture(21, 13, 2, true);
  auto other = testPicture(21, 13, 3);
  auto out = renderTarget(21, 13);
  drawer->draw({textureOf(picture), textureOf(other)}, out);
  EXPECT_EQ(maxDifference(*pixelsOf(out), *picture), 0);
}

TEST(BasicDrawerTest, OnlyUpdateVertexInfoChangesTheDrawnQuad) {
  auto drawer = BasicDrawer::create("basic_vertex", "basic_fragment");
  auto white = media::PixelBuffer::create(8, 8);
  white->fill(255, 255, 255, 255);
  auto input = textureOf(white);
  auto out = renderTarget(8, 8);
  // Clip-space y from 0 to 1 covers rows 0 to 3 of the 8.
  std::vector<float> topHalf{-1, 0, 1, 0, -1, 1, 1, 1};

  drawer->vertexData = topHalf;  // without generateVertexInfo() the buffers keep the old quad
  drawer->draw({input}, out);
  // Row 6 has its centre at y = 1 - 2 * 6.5 / 8 = -0.625, below the new quad, so white here shows
  // that the full quad was still drawn.
  EXPECT_EQ(pixel(*pixelsOf(out), 3, 6), (RGBA{1, 1, 1, 1}));

  drawer->updateVertexInfo(topHalf, drawer->textureData);
  drawer->draw({input}, out);
  auto pixels = pixelsOf(out);
  EXPECT_EQ(pixel(*pixels, 3, 1), (RGBA{1, 1, 1, 1}));  // y = +1 is the top row
  EXPECT_EQ(pixel(*pixels, 3, 6), (RGBA{0, 0, 0, 0}));  // cleared below the quad
}

// A drawer that replaces createPipeline() to blend, as the effect drawers do.
class BlendingDrawer : public BasicDrawer {
public:
  static std::shared_ptr<BlendingDrawer> create() {
    // The object is fully constructed before made() gets it. A virtual call from the base
    // constructor would not reach the override below.
    return made(std::shared_ptr<BlendingDrawer>(new BlendingDrawer()), "basic_vertex", "basic_fragment");
  }
  void createPipeline(const std::string& vertexFunction, const std::string& fragmentFunction) override {
    // Result colour is source * alpha + destination * (1 - alpha). Only the RGB factors are set;
    // those for the alpha channel keep the descriptor's defaults.
    buildPipeline(vertexFunction, fragmentFunction, [](gpu::RenderPipelineDescriptor& d) {
      auto& c = d.colorAttachments[0];
      c.blendingEnabled = true;
      c.sourceRGBBlendFactor = gpu::BlendFactor::SourceAlpha;
      c.destinationRGBBlendFactor = gpu::BlendFactor::OneMinusSourceAlpha;
    });
  }
};

// Only a quad that reads the texture texel for texel may sample nearest; fitted, scaled and
// turned quads stay bilinear.
TEST(BasicDrawerTest, OnlyAWholeStraightOrMirroredQuadReadsTexelForTexel) {
  const std::vector<float> full{-1, -1, 1, -1, -1, 1, 1, 1};
  // The crop reads only 0.8 of the picture's width across the whole target, so texel centres no
  // longer meet pixel centres. In the quarter turn, u changes along y instead of x. Arrays with
  // fewer than four corners must give false rather than be read past their end.
  struct Case {
    const char* name;
    std::vector<float> vertices, texture;
    bool oneToOne;
  } cases[] = {
      {"standard", full, {0, 1, 1, 1, 0, 0, 1, 0}, true},
      {"mirrored both ways", full, {1, 0, 0, 0, 1, 1, 0, 1}, true},
      {"aspect-fill crop", full, {0.1f, 1, 0.9f, 1, 0.1f, 0, 0.9f, 0}, false},
      {"smaller quad", {-0.5f, -1, 1, -1, -0.5f, 1, 1, 1}, {0, 1, 1, 1, 0, 0, 1, 0}, false},
      {"quarter turn", full, {0, 0, 0, 1, 1, 0, 1, 1}, false},
      {"short arrays", {-1, -1, 1, -1}, {0, 1, 1, 1}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reelforge::BasicDrawer::mapsTexelsOneToOne(c.vertices, c.texture), c.oneToOne) << c.name;
}

TEST(BasicDrawerTest, ReplacedCreatePipelineRunsAtConstruction) {
  auto translucent = media::PixelBuffer::create(2, 2);
  // Channels are given in the order blue, green, red, alpha.
  translucent->fill(0, 0, 255, 128);  // red at half alpha
  auto out = renderTarget(2, 2);
  BlendingDrawer::create()->draw({textureOf(translucent)}, out);
  // 255 * 128/255 + 0 * (1 - 128/255) = 128.
  EXPECT_EQ(toByte(pixel(*pixelsOf(out), 0, 0)[0]), 128);  // blended over the cleared target
  // The plain drawer writes the source colour without scaling it, so the same input gives 255 and
  // the 128 above can only come from the replaced pipeline.
  BasicDrawer::create("basic_vertex", "basic_fragment")->draw({textureOf(translucent)}, out);
  EXPECT_EQ(toByte(pixel(*pixelsOf(out), 0, 0)[0]), 255);
}

TEST(BasicDrawerTest, AspectFillCoordinates) {
  struct Case {
    core::Size canvas, image;
    std::vector<float> expected;
  };
  // First case: filling 1080 x 1920 with a 1000 x 1000 image needs scale 1.92, so 1080 / 1.92 =
  // 562.5 image pixels stay visible across. That is 0.5625 of the width, leaving (1 - 0.5625) / 2
  // = 0.21875 cut from each side. The second case crops top and bottom alike, and equal ratios
  // crop nothing.
  const Case cases[] = {
      {{1080, 1920}, {1000, 1000}, {0.21875f, 1, 0.78125f, 1, 0.21875f, 0, 0.78125f, 0}},
      {{1920, 1080}, {1000, 1000}, {0, 0.78125f, 1, 0.78125f, 0, 0.21875f, 1, 0.21875f}},
      {{1280, 720}, {640, 360}, {0, 1, 1, 1, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    // Starts with a stale value: a function that appended instead of replacing would leave 9
    // entries.
    std::vector<float> coordinates{9};
    BasicDrawer::adjustTextureCoordToMaintainImageAspectRatio(c.canvas, c.image, coordinates);
    ASSERT_EQ(coordinates.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(coordinates[i], c.expected[i], 1e-6) << c.canvas.width << " " << i;
  }
}

TEST(BasicDrawerTest, MissingFunctionLeavesNoPipelineAndTheDestinationCleared) {
  std::vector<std::string> lines;
  // The callback holds a reference to the local vector, so it has to be removed before that vector
  // goes out of scope.
  core::setLogCapture([&](std::string_view line) { lines.emplace_back(line); });
  auto drawer = BasicDrawer::create("basic_vertex", "no_such_fragment");
  core::setLogCapture({});
  EXPECT_FALSE(drawer->pipelineState);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("no_such_fragment"), std::string::npos);

  auto white = media::PixelBuffer::create(4, 4);
  white->fill(255, 255, 255, 255);
  auto out = renderTarget(4, 4);
  // Paints the target white with a working drawer first, otherwise the zeros checked at the end
  // could be left from a target that was never touched.
  BasicDrawer::create("basic_vertex", "basic_fragment")->draw({textureOf(white)}, out);
  drawer->draw({textureOf(white)}, out);
  drawer->draw({}, out);
  // A null destination has to be survived without a crash and must leave the earlier target alone.
  drawer->draw({textureOf(white)}, nullptr);
  EXPECT_EQ(maxDifference(*pixelsOf(out), [](int, int) { return RGBA{0, 0, 0, 0}; }), 0);
}

TEST(BasicDrawerDeathTest, MissingShaderLibraryStopsTheProgram) {
  // This style starts the test binary again for the child, so state left by earlier tests is not
  // carried over, and the bundle change below never reaches the parent process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        core::Paths::setBundle("/nonexistent-bundle");
        BasicDrawer::create("basic_vertex", "basic_fragment");
      },
      "Could not load default library from specified bundle");
}

// ---- MetalSharedItem

TEST(MetalSharedItemTest, OneInstanceForAllThreads) {
  std::vector<std::shared_ptr<MetalSharedItem>> seen(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop variable moves on. Each thread writes only its
  // own slot of a vector that is already full size, so no lock is needed, and the joins come
  // before the first read.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = MetalSharedItem::shared(); });
  for (auto& t : threads) t.join();
  for (auto& s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_TRUE(seen[0]->device && seen[0]->commandQueue && seen[0]->metalTextureCacheRef);
}

TEST(MetalSharedItemTest, TexturesFromImagesSizesAndPixelBuffers) {
  auto item = MetalSharedItem::shared();
  EXPECT_FALSE(item->getTexture(std::optional<gpu::Image>()));

  // 201 x 100 pixels at scale 2 are 100.5 x 50 points: a 100 x 50 texture of the image drawn smaller.
  auto picture = media::PixelBuffer::create(201, 100);
  // One flat colour survives any scaling, so the centre of the smaller texture can be compared
  // with any source pixel.
  picture->fill(10, 20, 30, 255);
  auto texture = item->getTexture(gpu::Image{picture, 2.0});
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 100);
  EXPECT_EQ(texture->height(), 50);
  EXPECT_EQ(pixel(*pixelsOf(texture), 50, 25), pixel(*picture, 0, 0));

  auto a = item->getTexture(core::Size{1280, 720});
  auto b = item->getTexture(core::Size{1280, 720});
  ASSERT_TRUE(a && b);
  // Equal sizes still give separate textures, so drawing into one cannot overwrite the other.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->width(), 1280);
  EXPECT_EQ(a->height(), 720);
  EXPECT_EQ(a->pixelFormat(), gpu::PixelFormat::BGRA8Unorm);
  EXPECT_TRUE(a->usage() & gpu::TextureUsage::RenderTarget);
  EXPECT_TRUE(a->usage() & gpu::TextureUsage::ShaderRead);
  // A size with a zero side gives no texture.
  EXPECT_FALSE(item->getTexture(core::Size{0, 720}));

  // Lengths are in bytes: 8 * 4 for the floats, 16 * 4 for the matrix and 8 for the integer. An
  // empty vector gives no buffer.
  EXPECT_EQ(item->getBuffer(std::vector<float>(8, 1.0f))->length(), 32u);
  EXPECT_EQ(item->getBuffer(gpu::Matrix4f{})->length(), 64u);
  EXPECT_EQ(item->getBuffer(int64_t{3})->length(), 8u);
  EXPECT_FALSE(item->getBuffer(std::vector<float>{}));

  std::vector<std::string> lines;
  core::setLogCapture([&](std::string_view line) { lines.emplace_back(line); });
  auto argb = media::PixelBuffer::create(4, 4, media::PixelFormat::ARGB32);
  EXPECT_FALSE(item->getTextureFrom(argb, item->metalTextureCacheRef));
  EXPECT_FALSE(item->getTextureFrom(nullptr, item->metalTextureCacheRef));
  core::setLogCapture({});
  // Comparing the whole list shows that each failure logs exactly one line.
  EXPECT_EQ(lines, (std::vector<std::string>{"MTLTexture creation failed", "MTLTexture creation failed"}));
}

TEST(MetalSharedItemTest, ImageFromTextureWaitsForTheQueueAndIsOpaque) {
  auto item = MetalSharedItem::shared();
  auto picture = testPicture(4, 2, 4, true);
  auto target = item->getTexture(core::Size{4, 2});
  BasicDrawer::create("basic_vertex", "basic_fragment")->draw({textureOf(picture)}, target);
  auto image = item->image(target);  // the draw was only committed
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels->width(), 4);
  EXPECT_EQ(image->pixels->height(), 2);
  EXPECT_EQ(maxDifference(*image->pixels,
                          [&](int x, int y) {
                            // Colours must come back as stored, neither multiplied nor divided by
                            // alpha; only alpha itself becomes 1.
                            RGBA c = pixel(*picture, x, y);
                            c[3] = 1;
                            return c;
                          }),
            0);
}

}  // namespace
}  // namespace reelforge

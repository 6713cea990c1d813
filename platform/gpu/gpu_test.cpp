/*
 * These tests drive the GPU layer end to end on a real device: shaders come from text in memory,
 * passes are drawn into pixel buffers or plain textures, and the bytes that come back are
 * compared. The fixture makes a new queue, texture cache and shader library for each test, while
 * the device is the shared one of the process. pipeline() builds a state and pass() records and
 * commits one quad without waiting for it. A test must therefore flush the cache or call getBytes
 * before it looks at pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/texture_cache.h"
#include "platform/media/pixel_buffer.h"

namespace {

// The attribute locations 0 and 1 match the vertex buffer indices that pass() fills, and the digit
// in each uniform or block name is its binding index. The bodies carry no #version line because
// Library puts one in front. broken_fragment is invalid on purpose: Library only splits text, so
// the set still loads and the error appears when a pipeline is made from it.
constexpr const char* kShaders = R"(
//@ vertex quad_vertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 uv;
void main() {
  uv = texCoord;
  gl_Position = vec4(position.x, -position.y, 0.0, 1.0);
}
//@ fragment copy_fragment
in vec2 uv;
uniform sampler2D fragmentTexture0;
out vec4 color;
void main() { color = texture(fragmentTexture0, uv); }
//@ fragment second_texture_fragment
in vec2 uv;
uniform sampler2D fragmentTexture1;
out vec4 color;
void main() { color = texture(fragmentTexture1, uv); }
//@ fragment constants_fragment
uniform int fragmentBuffer0;
uniform float fragmentBuffer1;
layout(std140) uniform FragmentBuffer2 { vec4 values[2]; };
out vec4 color;
void main() { color = vec4(float(fragmentBuffer0) / 255.0, fragmentBuffer1, values[1].x, values[0].y); }
//@ fragment solid_fragment
uniform vec4 fragmentBuffer0;
out vec4 color;
void main() { color = fragmentBuffer0; }
//@ fragment broken_fragment
void main() { this is not glsl; }
)";

// Four x, y corners in triangle strip order, covering the whole target.
const std::array<float, 8> kQuad{-1, -1, 1, -1, -1, 1, 1, 1};
// One u, v pair for each corner of kQuad. Corners with y = +1, which land on row 0, get v = 0, so
// row 0 of the input ends up in row 0 of the target.
const std::array<float, 8> kTexture{0, 1, 1, 1, 0, 0, 1, 0};

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Rows are found
// through bytesPerRow and only the first 4 * w bytes of each are written, which leaves any padding
// alone.
std::shared_ptr<media::PixelBuffer> randomBuffer(int w, int h, unsigned seed) {
  auto b = media::PixelBuffer::create(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 4 * w; ++x) b->baseAddress()[b->bytesPerRow() * y + x] = static_cast<uint8_t>(rng());
  }
  return b;
}

// Compares row by row so that padding bytes, which carry no pixels, cannot make equal images
// differ. The size is taken from a alone, so b must be at least as large.
bool samePixels(const media::PixelBuffer& a, const media::PixelBuffer& b) {
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.pixelAt(0, y), b.pixelAt(0, y), 4 * static_cast<size_t>(a.width())) != 0) return false;
  }
  return true;
}

class GpuTest : public ::testing::Test {
protected:
  // The order matters: the queue and the cache are made from the device. A failed ASSERT here ends
  // the setup, and GoogleTest then skips the test body, so tests can use the members without
  // checking them.
  void SetUp() override {
    device = gpu::Device::systemDefault();
    ASSERT_TRUE(device) << "no headless GL device";
    queue = device->makeCommandQueue();
    cache = gpu::TextureCache::create(device);
    library = gpu::Library::fromSource(kShaders);
    ASSERT_TRUE(library);
  }

  // A failure is reported with the compiler's message through EXPECT, because ASSERT cannot be
  // used in a function that returns a value. The caller then gets the null state.
  std::shared_ptr<gpu::RenderPipelineState> pipeline(const std::string& fragment, bool blend = false) {
    gpu::RenderPipelineDescriptor d;
    d.vertexFunction = library->makeFunction("quad_vertex");
    d.fragmentFunction = library->makeFunction(fragment);
    if (blend) {
      auto& c = d.colorAttachments[0];
      c.blendingEnabled = true;
      // Colour and alpha share these factors, so each channel becomes source * a + destination *
      // (1 - a), where a is the source alpha.
      c.sourceRGBBlendFactor = c.sourceAlphaBlendFactor = gpu::BlendFactor::SourceAlpha;
      c.destinationRGBBlendFactor = c.destinationAlphaBlendFactor = gpu::BlendFactor::OneMinusSourceAlpha;
    }
    core::Error error;
    auto state = device->makeRenderPipelineState(d, &error);
    EXPECT_TRUE(state) << error.message;
    return state;
  }

  // One pass over a quad into target; returns the committed buffer.
  std::shared_ptr<gpu::CommandBuffer> pass(const std::shared_ptr<gpu::RenderPipelineState>& state,
                                           const std::shared_ptr<gpu::Texture>& target,
                                           const std::vector<std::shared_ptr<gpu::Texture>>& inputs,
                                           gpu::LoadAction load = gpu::LoadAction::Clear,
                                           const std::array<float, 8>& quad = kQuad,
                                           const std::function<void(gpu::RenderCommandEncoder&)>& bind = {}) {
    auto buffer = queue->makeCommandBuffer();
    gpu::RenderPassDescriptor d;
    d.colorAttachments[0].texture = target;
    d.colorAttachments[0].loadAction = load;
    auto encoder = buffer->makeRenderCommandEncoder(d);
    // The viewport spans the target exactly, so quad coordinates from -1 to 1 reach its edges
    // whatever its size.
    encoder->setViewport({0, 0, static_cast<double>(target->width()), static_cast<double>(target->height()), -1, 1});
    encoder->setRenderPipelineState(state);
    // Index 0 feeds the position attribute and index 1 the texCoord attribute of quad_vertex.
    encoder->setVertexBuffer(device->makeBuffer(quad.data(), sizeof quad), 0, 0);
    encoder->setVertexBuffer(device->makeBuffer(kTexture.data(), sizeof kTexture), 0, 1);
    for (size_t i = 0; i < inputs.size(); ++i) encoder->setFragmentTexture(inputs[i], static_cast<int>(i));
    // The extra bindings come after the standard ones and before the draw, so a test can add
    // constants or filters, or replace what was set above. The callback has finished by the time
    // pass() returns, so it may capture locals by reference.
    if (bind) bind(*encoder);
    encoder->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
    // The encoder hands its draws to the command buffer here, so this has to come before commit().
    encoder->endEncoding();
    buffer->commit();
    return buffer;
  }

  std::shared_ptr<gpu::Device> device;
  std::shared_ptr<gpu::CommandQueue> queue;
  std::shared_ptr<gpu::TextureCache> cache;
  std::shared_ptr<gpu::Library> library;
};

TEST_F(GpuTest, CopyThroughPixelBuffersIsExactAndUpright) {
  // Odd sizes give padded rows; random bytes catch any channel swap or row flip.
  for (auto [w, h] : {std::pair{13, 7}, std::pair{64, 64}, std::pair{1, 1}}) {
    auto source = randomBuffer(w, h, 7);
    auto output = media::PixelBuffer::create(w, h);
    // A known pattern makes sure the output does not match the source merely because nothing was
    // drawn or written back.
    output->fill(1, 2, 3, 4);
    auto in = cache->createTexture(source, gpu::PixelFormat::BGRA8Unorm, w, h);
    auto out = cache->createTexture(output, gpu::PixelFormat::BGRA8Unorm, w, h);
    ASSERT_TRUE(in && out);
    pass(pipeline("copy_fragment"), out, {in});
    // The output texture is still held here, so the test relies on the flush to bring the drawn
    // pixels into the buffer's memory before they are compared.
    cache->flush();
    EXPECT_TRUE(samePixels(*source, *output)) << w << "x" << h;
  }
}

// A same-size pass maps texel centres 1:1: nearest and bilinear give the same bytes. Scaled up,
// they differ, which shows that the filter is set per draw.
TEST_F(GpuTest, SameSizePassIsByteIdenticalUnderNearestAndBilinear) {
  auto nearest = [](gpu::RenderCommandEncoder& e) { e.setFragmentSamplerFilter(gpu::SamplerFilter::Nearest, 0); };
  auto source = randomBuffer(37, 23, 11);
  auto in = cache->createTexture(source, gpu::PixelFormat::BGRA8Unorm, 37, 23);
  std::shared_ptr<media::PixelBuffer> outputs[4];
  // Runs 0 and 1 keep the size and runs 2 and 3 double it; the odd runs use nearest. So outputs 0
  // and 1 must equal the source, while 2 (linear) and 3 (nearest) are compared with each other.
  for (int i = 0; i < 4; ++i) {
    int scale = i < 2 ? 1 : 2;
    outputs[i] = media::PixelBuffer::create(37 * scale, 23 * scale);
    auto out = cache->createTexture(outputs[i], gpu::PixelFormat::BGRA8Unorm, 37 * scale, 23 * scale);
    pass(pipeline("copy_fragment"), out, {in}, gpu::LoadAction::Clear, kQuad,
         i % 2 ? std::function<void(gpu::RenderCommandEncoder&)>(nearest) : nullptr);
  }
  cache->flush();
  EXPECT_TRUE(samePixels(*outputs[0], *source));
  EXPECT_TRUE(samePixels(*outputs[1], *source));
  // At double size a target centre falls a quarter texel from a source centre: pixel 1 maps to 1.5
  // / 2 = 0.75, while texel 0 has its centre at 0.5. Linear mixes neighbours there and nearest
  // copies one texel.
  EXPECT_FALSE(samePixels(*outputs[2], *outputs[3]));
}

TEST_F(GpuTest, ClearLeavesTransparentBlackOutsideTheQuadAndLoadKeepsThePixels) {
  auto source = randomBuffer(8, 4, 3);
  auto cleared = media::PixelBuffer::create(8, 4);
  auto loaded = media::PixelBuffer::create(8, 4);
  cleared->fill(9, 9, 9, 9);
  loaded->fill(10, 20, 30, 40);
  // x runs from -1 to 0, so on a target 8 pixels wide the quad covers columns 0 to 3 and the
  // checks below look at columns 4 to 7.
  std::array<float, 8> leftHalf{-1, -1, 0, -1, -1, 1, 0, 1};
  auto in = cache->createTexture(source, gpu::PixelFormat::BGRA8Unorm, 8, 4);
  auto copy = pipeline("copy_fragment");
  pass(copy, cache->createTexture(cleared, gpu::PixelFormat::BGRA8Unorm, 8, 4), {in}, gpu::LoadAction::Clear, leftHalf);
  pass(copy, cache->createTexture(loaded, gpu::PixelFormat::BGRA8Unorm, 8, 4), {in}, gpu::LoadAction::Load, leftHalf);
  cache->flush();  // the target textures are already released: they wrote themselves back
  for (int y = 0; y < 4; ++y) {
    for (int x = 4; x < 8; ++x) {
      // The pass leaves clearColor at its default of four zeros, so the fill of 9s must be gone
      // even where nothing was drawn.
      EXPECT_EQ(0, std::memcmp(cleared->pixelAt(x, y), "\0\0\0\0", 4)) << x << "," << y;
      const uint8_t kept[4] = {10, 20, 30, 40};
      EXPECT_EQ(0, std::memcmp(loaded->pixelAt(x, y), kept, 4)) << x << "," << y;
    }
    // The left half shows the left half of the source, squeezed: column 0 samples texels 0 and 1.
    EXPECT_NE(0, std::memcmp(cleared->pixelAt(0, y), "\0\0\0\0", 4));
  }
}

TEST_F(GpuTest, ConstantsReachTheFragmentFunction) {
  // This texture has no pixel buffer behind it, so the result is read with getBytes, which waits
  // for the committed pass by itself.
  auto target = device->makeTexture({gpu::PixelFormat::BGRA8Unorm, 2, 2, gpu::TextureUsage::RenderTarget});
  ASSERT_TRUE(target);
  int64_t red = 200;                                          // 8-byte integer, narrowed to int
  float green = 0.5f;                                         // 4-byte float
  // Each vec4 takes 16 bytes, so floats 0 to 3 are values[0] and floats 4 to 7 are values[1].
  // Element 1 (0.25) is values[0].y and element 4 (1.0) is values[1].x.
  std::array<float, 8> block{0, 0.25f, 0, 0, 1.0f, 0, 0, 0};  // std140 vec4[2]
  pass(pipeline("constants_fragment"), target, {}, gpu::LoadAction::Clear, kQuad, [&](gpu::RenderCommandEncoder& e) {
    e.setFragmentBytes(&red, sizeof red, 0);
    e.setFragmentBytes(&green, sizeof green, 1);
    e.setFragmentBytes(block.data(), sizeof block, 2);
  });
  std::array<uint8_t, 16> pixels{};
  ASSERT_TRUE(target->getBytes(pixels.data(), 8, {0, 0, 2, 2}));
  // BGRA: blue = values[1].x = 1, green = 0.5, red = 200/255, alpha = values[0].y = 0.25.
  EXPECT_EQ(pixels[0], 255);
  // 0.5 * 255 = 127.5 may round either way, hence the tolerance of 1.
  EXPECT_NEAR(pixels[1], 128, 1);
  EXPECT_EQ(pixels[2], 200);
  EXPECT_NEAR(pixels[3], 64, 1);
}

TEST_F(GpuTest, BlendingAndSecondTextureSlot) {
  auto target = device->makeTexture({gpu::PixelFormat::BGRA8Unorm, 1, 1, gpu::TextureUsage::RenderTarget});
  std::array<float, 4> opaqueRed{1, 0, 0, 1};
  std::array<float, 4> halfBlue{0, 0, 1, 0.5f};
  auto solid = pipeline("solid_fragment");
  // The first pass lays down opaque red without blending. The second must use Load, since a clear
  // would remove the red it has to blend with.
  pass(solid, target, {}, gpu::LoadAction::Clear, kQuad,
       [&](gpu::RenderCommandEncoder& e) { e.setFragmentBytes(opaqueRed.data(), 16, 0); });
  pass(pipeline("solid_fragment", true), target, {}, gpu::LoadAction::Load, kQuad,
       [&](gpu::RenderCommandEncoder& e) { e.setFragmentBytes(halfBlue.data(), 16, 0); });
  std::array<uint8_t, 4> p{};
  ASSERT_TRUE(target->getBytes(p.data(), 4, {0, 0, 1, 1}));
  // With a source alpha of 0.5, blue is 1 * 0.5 + 0 * 0.5 and red is 0 * 0.5 + 1 * 0.5, both about
  // 128. Alpha uses the same factors: 0.5 * 0.5 + 1 * 0.5 = 0.75, or 191.
  EXPECT_NEAR(p[0], 128, 1);  // blue
  EXPECT_NEAR(p[2], 128, 1);  // red
  EXPECT_NEAR(p[3], 191, 1);  // 0.5 + 1 * 0.5 * 1 = 0.75

  auto one = media::PixelBuffer::create(1, 1);
  auto two = media::PixelBuffer::create(1, 1);
  one->fill(1, 1, 1, 255);
  two->fill(50, 60, 70, 255);
  auto out = device->makeTexture({gpu::PixelFormat::BGRA8Unorm, 1, 1, gpu::TextureUsage::RenderTarget});
  // Both slots are filled but the shader samples only slot 1. Were the slots mixed up, the result
  // would show the 1, 1, 1 of the first buffer.
  pass(pipeline("second_texture_fragment"), out,
       {cache->createTexture(one, gpu::PixelFormat::BGRA8Unorm, 1, 1),
        cache->createTexture(two, gpu::PixelFormat::BGRA8Unorm, 1, 1)});
  ASSERT_TRUE(out->getBytes(p.data(), 4, {0, 0, 1, 1}));
  EXPECT_EQ(p, (std::array<uint8_t, 4>{50, 60, 70, 255}));
}

TEST_F(GpuTest, CommandBuffersCompleteInCommitOrder) {
  // The handlers capture these by reference and run on the GPU thread, so the test must not return
  // before the last buffer has completed.
  std::vector<int> order;
  std::mutex m;
  auto target = device->makeTexture({gpu::PixelFormat::BGRA8Unorm, 4, 4, gpu::TextureUsage::RenderTarget});
  auto solid = pipeline("solid_fragment");
  std::vector<std::shared_ptr<gpu::CommandBuffer>> buffers;
  for (int i = 0; i < 10; ++i) {
    auto b = queue->makeCommandBuffer();
    b->addCompletedHandler([&, i](gpu::CommandBuffer&) {
      std::lock_guard lock(m);
      order.push_back(i);
    });
    gpu::RenderPassDescriptor d;
    d.colorAttachments[0].texture = target;
    // No vertex data or constants are bound, because only the order of completion is tested and
    // the pixels are never read.
    auto e = b->makeRenderCommandEncoder(d);
    e->setRenderPipelineState(solid);
    e->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
    e->endEncoding();
    b->commit();
    buffers.push_back(b);
  }
  // Waiting for the last buffer is enough, since buffers run in commit order; the nine before it
  // must be complete by then too.
  buffers.back()->waitUntilCompleted();
  for (auto& b : buffers) EXPECT_EQ(b->status(), gpu::CommandBufferStatus::Completed);
  std::lock_guard lock(m);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(GpuTest, BadRequestsAreRefusedWithoutCrashing) {
  EXPECT_FALSE(device->makeTexture({gpu::PixelFormat::BGRA8Unorm, 0, 10, gpu::TextureUsage::RenderTarget}));
  EXPECT_FALSE(device->makeTexture({gpu::PixelFormat::BGRA8Unorm, 10, -1, gpu::TextureUsage::RenderTarget}));
  EXPECT_FALSE(device->makeBuffer(nullptr, 0));

  core::Error error;
  auto buffer = media::PixelBuffer::create(4, 4);
  EXPECT_FALSE(cache->createTexture(nullptr, gpu::PixelFormat::BGRA8Unorm, 4, 4, 0, &error));
  // The requested width of 5 does not match the buffer's 4.
  EXPECT_FALSE(cache->createTexture(buffer, gpu::PixelFormat::BGRA8Unorm, 5, 4, 0, &error));
  EXPECT_FALSE(cache->createTexture(buffer, gpu::PixelFormat::BGRA8Unorm, 4, 4, 1, &error));
  auto argb = media::PixelBuffer::create(4, 4, media::PixelFormat::ARGB32);
  EXPECT_FALSE(cache->createTexture(argb, gpu::PixelFormat::BGRA8Unorm, 4, 4, 0, &error));

  gpu::RenderPipelineDescriptor d;
  d.vertexFunction = library->makeFunction("quad_vertex");
  d.fragmentFunction = library->makeFunction("broken_fragment");
  EXPECT_FALSE(device->makeRenderPipelineState(d, &error));
  // The message has to name the function that failed, so that a shader error can be traced to its
  // section.
  EXPECT_NE(error.message.find("broken_fragment"), std::string::npos);
  // makeFunction gives null for an unknown name, so this checks that a descriptor without a
  // fragment function is refused.
  d.fragmentFunction = library->makeFunction("no_such_function");
  EXPECT_FALSE(device->makeRenderPipelineState(d, &error));

  // A texture nobody drew into reads as transparent black; a region outside is refused.
  auto fresh = device->makeTexture({gpu::PixelFormat::BGRA8Unorm, 3, 3, gpu::TextureUsage::ShaderRead});
  // 3 x 3 pixels of 4 bytes make 36 bytes, in rows of 12. The fill with 7 proves that the zeros
  // come from the read-back.
  std::array<uint8_t, 36> p;
  p.fill(7);
  ASSERT_TRUE(fresh->getBytes(p.data(), 12, {0, 0, 3, 3}));
  for (auto v : p) EXPECT_EQ(v, 0);
  // Starting at 1 with a size of 3, the region would end at 4, past the texture's edge at 3.
  EXPECT_FALSE(fresh->getBytes(p.data(), 12, {1, 1, 3, 3}));
}

}  // namespace

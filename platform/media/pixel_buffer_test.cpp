#include "platform/media/pixel_buffer.h"

#include <gtest/gtest.h>

namespace media {
namespace {

TEST(PixelBuffer, RowsAreAlignedAndInvalidSizesGiveNull) {
  auto b = PixelBuffer::create(33, 7);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width(), 33);
  EXPECT_EQ(b->height(), 7);
  EXPECT_GE(b->bytesPerRow(), 33u * 4);
  EXPECT_EQ(b->bytesPerRow() % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b->baseAddress()) % 64, 0u);
  b->fill(1, 2, 3, 4);
  EXPECT_EQ(b->pixelAt(32, 6)[0], 1);
  EXPECT_EQ(b->pixelAt(32, 6)[3], 4);
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {100000, 2}})
    EXPECT_FALSE(PixelBuffer::create(w, h)) << w << "x" << h;
}

TEST(PixelBufferPool, RecyclesReleasedBuffersAndOutlivesNothing) {
  auto pool = PixelBufferPool::create(16, 16);
  ASSERT_TRUE(pool);
  const uint8_t* first = nullptr;
  {
    auto a = pool->createPixelBuffer();
    first = a->baseAddress();
  }
  auto again = pool->createPixelBuffer();
  EXPECT_EQ(again->baseAddress(), first);  // the same memory came back
  auto second = pool->createPixelBuffer();
  EXPECT_NE(second->baseAddress(), first);
  EXPECT_EQ(pool->allocatedCount(), 2u);
  for (int i = 0; i < 100; ++i) pool->createPixelBuffer();  // steady state allocates nothing more
  EXPECT_EQ(pool->allocatedCount(), 3u);
  pool.reset();  // a buffer may outlive its pool
  second->fill(0, 0, 0, 255);
  EXPECT_FALSE(PixelBufferPool::create(0, 4));
}

}  // namespace
}  // namespace media

extern "C" {
#include <libswscale/swscale.h>
}

namespace media {
namespace {

TEST(PixelBuffer, YUVConversionMatchesTheReferenceScaler) {
  // Odd sizes and both channel orders; compared with swscale's own BGRA -> YUV420P.
  for (auto [w, h, f] :
       {std::tuple{64, 48, PixelFormat::BGRA32}, {33, 17, PixelFormat::BGRA32}, {20, 10, PixelFormat::ARGB32}}) {
    auto src = PixelBuffer::create(w, h, f);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = src->baseAddress() + src->bytesPerRow() * y + 4 * x;
        uint8_t b = static_cast<uint8_t>(x * 3), g = static_cast<uint8_t>(y * 4), r = static_cast<uint8_t>((x + y) * 2);
        if (f == PixelFormat::BGRA32) {
          p[0] = b;
          p[1] = g;
          p[2] = r;
          p[3] = 255;
        } else {
          p[0] = 255;
          p[1] = r;
          p[2] = g;
          p[3] = b;
        }
      }
    int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> mine(w * h + 2 * cw * ch), ref(mine.size());
    uint8_t* mp[3] = {mine.data(), mine.data() + w * h, mine.data() + w * h + cw * ch};
    uint8_t* rp[3] = {ref.data(), ref.data() + w * h, ref.data() + w * h + cw * ch};
    int strides[3] = {w, cw, cw};
    // Two bands, as two threads would convert them.
    convertToYUV420P(*src, mp, strides, 0, h / 2);
    convertToYUV420P(*src, mp, strides, h / 2, -1);
    SwsContext* sws = sws_getContext(w, h, f == PixelFormat::BGRA32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB, w, h,
                                     AV_PIX_FMT_YUV420P, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const uint8_t* sp[1] = {src->baseAddress()};
    int ss[1] = {static_cast<int>(src->bytesPerRow())};
    sws_scale(sws, sp, ss, 0, h, rp, strides);
    sws_freeContext(sws);
    int worstLuma = 0;
    for (int i = 0; i < w * h; ++i) worstLuma = std::max(worstLuma, std::abs(mine[i] - ref[i]));
    EXPECT_LE(worstLuma, 1) << w << "x" << h;
    // Chroma: the reference takes one sample where this averages the 2x2 block, so allow the
    // gradient's step within a block. Odd edges are placed differently by the reference; whole
    // blocks only.
    int worstChroma = 0;
    for (int plane = 1; plane < 3; ++plane)
      for (int cy = 0; cy < h / 2; ++cy)
        for (int cx = 0; cx < w / 2; ++cx)
          worstChroma = std::max(worstChroma, std::abs(mp[plane][cy * cw + cx] - rp[plane][cy * cw + cx]));
    EXPECT_LE(worstChroma, 8) << w << "x" << h;
  }
}

}  // namespace
}  // namespace media

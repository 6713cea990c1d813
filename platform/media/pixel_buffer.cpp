/*
 * Allocates padded 32-bit images, converts them to planar YUV and recycles them. The private
 * constructor does not report failure, so both ways of making a buffer check the size before it
 * and the data after it. The pool's free list lives in a shared State that handed-out buffers
 * refer to weakly, so a buffer may outlive its pool.
 */
#include "platform/media/pixel_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace media {

namespace {
constexpr size_t kRowAlignment = 64;

// Rounds up to a multiple of 64 bytes: 100 pixels need 400 bytes and get 448, 16 pixels stay at
// 64.
size_t alignedRow(int width) {
  size_t row = static_cast<size_t>(width) * 4;
  return (row + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}
}  // namespace

void PixelBuffer::Free::operator()(uint8_t* p) const { std::free(p); }

PixelBuffer::PixelBuffer(int width, int height, PixelFormat f)
    : width_(width), height_(height), bytesPerRow_(alignedRow(width)), format_(f) {
  // A spare row after the image: vector scalers may read a little past the last pixel.
  size_t bytes = bytesPerRow_ * static_cast<size_t>(height_ + 1);
  // aligned_alloc wants a size that is a multiple of the alignment, which whole padded rows give.
  // The result may be null, which the constructor leaves for its callers to test.
  data_.reset(static_cast<uint8_t*>(std::aligned_alloc(kRowAlignment, bytes)));
  if (data_) std::memset(data_.get(), 0, bytes);
}

PixelBuffer::~PixelBuffer() = default;

std::shared_ptr<PixelBuffer> PixelBuffer::create(int width, int height, PixelFormat f) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  std::shared_ptr<PixelBuffer> buffer(new PixelBuffer(width, height, f));
  if (!buffer->data_) return nullptr;
  return buffer;
}

void PixelBuffer::fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  uint8_t px[4] = {b, g, r, a};
  // ARGB32 is the reverse byte order: fill(1, 2, 3, 4) stores 4, 3, 2, 1.
  if (format_ == PixelFormat::ARGB32) {
    px[0] = a;
    px[1] = r;
    px[2] = g;
    px[3] = b;
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = data_.get() + bytesPerRow_ * y;
    for (int x = 0; x < width_; ++x) std::memcpy(row + 4 * x, px, 4);
  }
}

namespace {

// The clone resolver runs during relocation, before the thread sanitizer's runtime is up; its
// instrumented entry crashes the program at load, so that build keeps the default version.
#if defined(__SANITIZE_THREAD__)
#define SONVELLE_TARGET_CLONES
#else
#define SONVELLE_TARGET_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// b, g, r byte offsets within a pixel.
template <int B, int G, int R>
SONVELLE_TARGET_CLONES void toYUV420P(const uint8_t* src, size_t stride, int w, int h, int rowBegin, int rowEnd,
                                      uint8_t* yp, int ys, uint8_t* up, int us, uint8_t* vp, int vs) {
  // Takes rows in pairs, two of luma for one of chroma. A pair is converted whole, so rowEnd 5 in
  // an image of 10 rows also writes row 5; bands for separate threads must meet at even rows.
  for (int y = rowBegin; y < rowEnd; y += 2) {
    const uint8_t* r0 = src + stride * static_cast<size_t>(y);
    // With an odd height the last row stands in for its missing partner in the chroma sums, and y1
    // is null so that no luma is written past the plane.
    const uint8_t* r1 = y + 1 < h ? r0 + stride : r0;
    uint8_t* y0 = yp + static_cast<ptrdiff_t>(ys) * y;
    uint8_t* y1 = y + 1 < h ? y0 + ys : nullptr;
    for (int x = 0; x < w; ++x) {
      // The weights are scaled by 256 and 128 rounds: white gives (220 * 255 + 128) >> 8 = 219,
      // plus 16 is 235; black gives 16.
      y0[x] = static_cast<uint8_t>(((66 * r0[4 * x + R] + 129 * r0[4 * x + G] + 25 * r0[4 * x + B] + 128) >> 8) + 16);
    }
    if (y1) {
      for (int x = 0; x < w; ++x) {
        y1[x] = static_cast<uint8_t>(((66 * r1[4 * x + R] + 129 * r1[4 * x + G] + 25 * r1[4 * x + B] + 128) >> 8) + 16);
      }
    }
    uint8_t* u = up + static_cast<ptrdiff_t>(us) * (y / 2);
    uint8_t* v = vp + static_cast<ptrdiff_t>(vs) * (y / 2);
    const int pairs = w / 2;
    for (int x = 0; x < pairs; ++x) {
      // Sums of four pixels, not means: the shift by 10 below divides by 4 as well as by 256. The
      // u weights add up to zero, as do the v weights, so grey gives 128; pure blue gives u = 112
      // + 128 = 240.
      int b = r0[8 * x + B] + r0[8 * x + 4 + B] + r1[8 * x + B] + r1[8 * x + 4 + B];
      int g = r0[8 * x + G] + r0[8 * x + 4 + G] + r1[8 * x + G] + r1[8 * x + 4 + G];
      int r = r0[8 * x + R] + r0[8 * x + 4 + R] + r1[8 * x + R] + r1[8 * x + 4 + R];
      u[x] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
      v[x] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
    // Counts the last column twice: width 5 has two pairs and also writes u[2], so chroma rows
    // need (w + 1) / 2 bytes.
    if (w & 1) {
      int x = w - 1;
      int b = 2 * (r0[4 * x + B] + r1[4 * x + B]), g = 2 * (r0[4 * x + G] + r1[4 * x + G]),
          r = 2 * (r0[4 * x + R] + r1[4 * x + R]);
      u[pairs] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
      v[pairs] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
    }
  }
}

}  // namespace

void convertToYUV420P(const PixelBuffer& src, uint8_t* const planes[3], const int strides[3], int rowBegin,
                      int rowEnd) {
  const int h = src.height();
  if (rowEnd < 0 || rowEnd > h) rowEnd = h;
  // An odd start moves back to its pair, 7 to 6. The planes are those of the whole frame, as rows
  // are addressed from its top, not from the band's.
  rowBegin = std::max(0, rowBegin & ~1);
  if (src.format() == PixelFormat::BGRA32)
    toYUV420P<0, 1, 2>(src.baseAddress(), src.bytesPerRow(), src.width(), h, rowBegin, rowEnd, planes[0], strides[0],
                       planes[1], strides[1], planes[2], strides[2]);
  else
    toYUV420P<3, 2, 1>(src.baseAddress(), src.bytesPerRow(), src.width(), h, rowBegin, rowEnd, planes[0], strides[0],
                       planes[1], strides[1], planes[2], strides[2]);
}

struct PixelBufferPool::State {
  std::mutex mutex;
  std::vector<std::unique_ptr<PixelBuffer>> free;
  size_t allocated = 0;
};

PixelBufferPool::PixelBufferPool(int width, int height, PixelFormat f)
    : width_(width), height_(height), format_(f), state_(std::make_shared<State>()) {}

PixelBufferPool::~PixelBufferPool() = default;

std::shared_ptr<PixelBufferPool> PixelBufferPool::create(int width, int height, PixelFormat f) {
  if (width <= 0 || height <= 0) return nullptr;
  return std::shared_ptr<PixelBufferPool>(new PixelBufferPool(width, height, f));
}

std::shared_ptr<PixelBuffer> PixelBufferPool::createPixelBuffer() {
  std::unique_ptr<PixelBuffer> buffer;
  {
    // The lock covers just the list, so allocating and clearing a new buffer does not hold up
    // other threads. A recycled buffer keeps its old pixels; a new one is zeroed.
    std::lock_guard lock(state_->mutex);
    if (!state_->free.empty()) {
      buffer = std::move(state_->free.back());
      state_->free.pop_back();
    }
  }
  if (!buffer) {
    if (width_ > 16384 || height_ > 16384) return nullptr;
    buffer.reset(new PixelBuffer(width_, height_, format_));
    if (!buffer->data_) return nullptr;
    std::lock_guard lock(state_->mutex);
    ++state_->allocated;
  }
  // The buffer goes back to the pool when its last reference drops; if the pool is gone by then
  // it is simply freed.
  std::weak_ptr<State> weakState = state_;
  PixelBuffer* raw = buffer.release();
  return std::shared_ptr<PixelBuffer>(raw, [weakState](PixelBuffer* p) {
    // `state` is declared before the lock, so the mutex is released before what may be the last
    // reference to State drops.
    if (auto state = weakState.lock()) {
      std::lock_guard lock(state->mutex);
      state->free.emplace_back(p);
      return;
    }
    delete p;
  });
}

size_t PixelBufferPool::allocatedCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->allocated;
}

}  // namespace media

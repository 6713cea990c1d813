#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace media {

enum class PixelFormat { BGRA32, ARGB32 };

// A 32-bit pixel image in memory. Rows are padded to 64 bytes so that scalers can use their
// vector paths; row 0 is the top of the image. Shared through std::shared_ptr.
class PixelBuffer {
public:
  static std::shared_ptr<PixelBuffer> create(int width, int height, PixelFormat f = PixelFormat::BGRA32);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  PixelFormat format() const { return format_; }
  uint8_t* baseAddress() { return data_.get(); }
  const uint8_t* baseAddress() const { return data_.get(); }
  size_t dataSize() const { return bytesPerRow_ * static_cast<size_t>(height_); }

  // Pixel at (x, y) as four bytes in memory order (B, G, R, A for BGRA32).
  const uint8_t* pixelAt(int x, int y) const { return data_.get() + bytesPerRow_ * y + 4 * x; }
  void fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a);  // channel values named for BGRA

  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  ~PixelBuffer();

private:
  friend class PixelBufferPool;
  PixelBuffer(int width, int height, PixelFormat f);
  struct Free {
    void operator()(uint8_t* p) const;
  };
  int width_ = 0;
  int height_ = 0;
  size_t bytesPerRow_ = 0;
  PixelFormat format_ = PixelFormat::BGRA32;
  std::unique_ptr<uint8_t, Free> data_;
};

// A 32-bit buffer to 8-bit 4:2:0 planar YUV, BT.601 limited range (the usual tagging of H.264
// output), rows [rowBegin, rowEnd) with rowBegin even (-1: to the last row). A chroma sample is
// the mean of its 2x2 block; an odd last row or column repeats itself. Several threads may convert
// separate row bands of one frame. About four times faster than the generic swscale path.
void convertToYUV420P(const PixelBuffer& src, uint8_t* const planes[3], const int strides[3], int rowBegin = 0,
                      int rowEnd = -1);

// Recycles buffers of one size and format: a buffer handed out returns to the pool when its last
// reference drops, so a steady stream of frames allocates nothing after the first few.
class PixelBufferPool : public std::enable_shared_from_this<PixelBufferPool> {
public:
  static std::shared_ptr<PixelBufferPool> create(int width, int height, PixelFormat f = PixelFormat::BGRA32);

  // Never null for a pool of positive size; null when the size is not positive.
  std::shared_ptr<PixelBuffer> createPixelBuffer();
  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  size_t allocatedCount() const;  // buffers made so far (for tests of reuse)
  ~PixelBufferPool();

private:
  struct State;
  PixelBufferPool(int width, int height, PixelFormat f);
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::BGRA32;
  std::shared_ptr<State> state_;
};

}  // namespace media

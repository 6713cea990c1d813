/*
 * Checks pixel conversion at awkward widths and the path of a small rotated photo from decoding to
 * thumbnail size. The first test builds a white frame by hand and watches guard bytes behind a
 * tight buffer; the second runs a JPEG through decodePhoto and imageWithShortSide.
 */
#include "platform/photos/image_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "testsupport/photo_library.h"

namespace photos {
namespace {

// Widths that are not a multiple of 16 make the scaler write past the end of a row; past the
// last row of a picture's tight buffer that overwrote the heap (small JPEGs crashed imports).
TEST(ImageDecoderTest, ConversionWritesNothingPastTheLastRow) {
  // The first three widths are not multiples of 16; 64 is the aligned case for comparison.
  for (int width : {40, 30, 347, 64}) {
    SCOPED_TRACE(width);
    const int height = 30;
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUVJ420P;
    frame->width = width;
    frame->height = height;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    for (int y = 0; y < height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 255, width);
    // Chroma planes have half the size, rounded up, so a width of 347 has 174 samples. The value
    // 128 is neutral and leaves the picture white.
    for (int plane : {1, 2})
      for (int y = 0; y < (height + 1) / 2; ++y)
        std::memset(frame->data[plane] + y * frame->linesize[plane], 128, (width + 1) / 2);

    const int stride = 4 * width;
    constexpr int kGuard = 256;
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * height + kGuard, 0xAB);
    ASSERT_TRUE(frameToBGRA(*frame, buffer.data(), stride));
    for (size_t i = static_cast<size_t>(stride) * height; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], 0xAB) << "written " << i - static_cast<size_t>(stride) * height << " bytes past the end";
    // Checking the final pixel proves that avoiding the overrun did not cut off real picture data.
    const uint8_t* last = buffer.data() + static_cast<size_t>(stride) * (height - 1) + 4 * (width - 1);
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[3], 255);
    av_frame_free(&frame);
  }
}

TEST(ImageDecoderTest, SmallPhotoDecodesAndScalesUpToTheThumbnail) {
  auto decoded = decodePhoto(testsupport::jpegWithOrientation("small-photo", 40, 30, 6));
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ((*decoded)->pixelWidth(), 40);
  EXPECT_EQ(displayedPixelSize(**decoded).width, 30);
  // Orientation 6 shows the stored 40x30 as 30x40. The scale is 260 / 30, so the long side becomes
  // 346.67 and rounds to 347.
  auto thumb = imageWithShortSide(*decoded, 260);
  EXPECT_EQ(displayedPixelSize(*thumb).width, 260);
  EXPECT_EQ(displayedPixelSize(*thumb).height, 347);
}

}  // namespace
}  // namespace photos

/*
 * Checks the scaled size, the lookup drawing and the fallbacks of FilterThumbnails. The first test
 * builds a lookup image from a colour formula, draws a gradient through it and compares the pixels
 * with the formula applied directly. The second needs no drawing: it covers a row's own preview,
 * an absent clip picture and an absent lookup.
 */
#include "app/clip-editor/filter_thumbnails.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/pixel_buffer.h"
#include "platform/ui/application.h"

namespace sonvelle {
namespace {

using Grade = std::array<double, 3> (*)(double, double, double);

// A lookup image of `grade`: 8 x 8 squares of 64 x 64, blue by square, red rightwards, green down.
reelforge::Image lookupOf(Grade grade) {
  auto image = media::PixelBuffer::create(512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      // For x = 70, y = 130 the square is 2 * 8 + 1 = 17, so blue is 17 / 63, red 6 / 63 and green
      // 2 / 63.
      auto out = grade((x % 64) / 63.0, (y % 64) / 63.0, ((y / 64) * 8 + x / 64) / 63.0);
      uint8_t* p = image->baseAddress() + image->bytesPerRow() * y + 4 * x;
      // Pixels are stored blue, green, red, alpha, so the formula's red at index 0 goes to byte 2.
      p[0] = static_cast<uint8_t>(std::lround(out[2] * 255));
      p[1] = static_cast<uint8_t>(std::lround(out[1] * 255));
      p[2] = static_cast<uint8_t>(std::lround(out[0] * 255));
      p[3] = 255;
    }
  return image;
}

// Dividing by the full size keeps the values under 255: at width 160 the last column has red 255 *
// 159 / 160 = 253.
reelforge::Image gradient(int width, int height) {
  auto image = media::PixelBuffer::create(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image->baseAddress() + image->bytesPerRow() * y + 4 * x;
      p[0] = static_cast<uint8_t>(255 * (x + y) / (width + height));
      p[1] = static_cast<uint8_t>(255 * y / height);
      p[2] = static_cast<uint8_t>(255 * x / width);
      p[3] = 255;
    }
  return image;
}

TEST(FilterThumbnails, TheClipIsScaledToA60PointShortSideAndDrawnThroughTheLookup) {
  ui::Device::current().setProfile(ui::DeviceProfile::phone());  // scale 2
  FilterThumbnails thumbnails;
  thumbnails.reinit(gradient(160, 90));
  ASSERT_TRUE(thumbnails.imgThumbnail());
  EXPECT_EQ(thumbnails.imgThumbnail()->height(), 120);
  // 60 * 160 / 90 is 106.67 points, which at scale 2 comes to 213 whole pixels.
  EXPECT_EQ(thumbnails.imgThumbnail()->width(), 213);

  // Linear grades are what the lookup interpolates exactly, up to its 64 levels: one step.
  Grade grade = [](double r, double g, double b) {
    return std::array<double, 3>{1 - r, 0.25 + 0.5 * g, 0.3 * r + 0.7 * b};
  };
  auto out = thumbnails.thumbnail(2, 3, lookupOf(grade));
  ASSERT_TRUE(out);
  // A failed drawing returns the plain thumbnail, so this tells a drawn result from the fallback.
  ASSERT_NE(out, thumbnails.imgThumbnail());
  ASSERT_EQ(out->width(), 213);
  const auto& in = *thumbnails.imgThumbnail();
  int worst = 0;
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      const uint8_t* p = in.pixelAt(x, y);
      auto want = grade(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0);
      const uint8_t* q = out->pixelAt(x, y);
      // 2 - c turns the red, green, blue order of want into the stored byte order.
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(q[2 - c]) - int(std::lround(want[c] * 255))));
    }
  EXPECT_LE(worst, 4) << "one lookup step is 255 / 63";
}

TEST(FilterThumbnails, GlitchRowsMissingPicturesAndMissingLookups) {
  FilterThumbnails thumbnails;
  auto preview = gradient(20, 30);
  thumbnails.reinit(nullptr);
  EXPECT_EQ(thumbnails.thumbnail(1, 2, preview), preview);  // a glitch row shows its preview
  EXPECT_EQ(thumbnails.thumbnail(0, 2, preview), nullptr);  // no clip thumbnail: nothing
  thumbnails.reinit(gradient(90, 160));
  EXPECT_EQ(thumbnails.imgThumbnail()->width(), 120);
  EXPECT_EQ(thumbnails.thumbnail(0, 0, nullptr), thumbnails.imgThumbnail());
}

}  // namespace
}  // namespace sonvelle

/*
 * Checks the upright redraw, the clock label and the notch test. The redraw is compared pixel by
 * pixel with the image's own drawing and, separately, by where one corner lands, so an error
 * shared by both drawings would still show. Sizes are checked apart, on larger bitmaps.
 */
#include "snapwell/bundle_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/test_support.h"
#include "platform/ui/window.h"
#include "snapwell/mr_time_label.h"

namespace snapwell {
namespace {

// A 6 x 4 bitmap whose every pixel has its own colour, so any shift or flip shows.
std::shared_ptr<ui::Image> numberedBitmap(double scale = 1, int w = 6, int h = 4) {
  // At 6 x 4 red runs to 200 and green to 180, so no value wraps. The 40 x 30 bitmaps do wrap, but
  // their cases look at sizes alone.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {uint8_t(40 * x), uint8_t(60 * y), 200, 255});
  return ui::Image::fromRGBA(w, h, rgba.data(), scale);
}

// 0.02 is about 5 steps of 255, while neighbouring pixels differ by at least 40, so rounding
// passes and a shift by one pixel does not.
bool samePixel(ui::Color a, ui::Color b) {
  return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02;
}

TEST(ScaleAndRotateTest, EveryOrientationMatchesTheImagesOwnUprightDrawing) {
  using enum ui::ImageOrientation;
  // Where the stored top-left pixel must land in the upright picture (W 6, H 4).
  struct {
    ui::ImageOrientation orientation;
    // For Left, the mapping (y, W - x) sends the stored pixel at x 0 to 1 into the row from 5 to
    // 6, hence (0, 5).
    int cornerX, cornerY;
  } cases[] = {{Up, 0, 0},         {Down, 5, 3},         {Left, 0, 5},         {Right, 3, 0},
               {UpMirrored, 5, 0}, {DownMirrored, 0, 3}, {LeftMirrored, 0, 0}, {RightMirrored, 3, 5}};
  auto stored = numberedBitmap();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    auto image = stored->withOrientation(c.orientation);
    auto upright = scaleAndRotate(*image);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->imageOrientation(), Up);
    ASSERT_EQ(upright->pixelWidth(), static_cast<int>(image->size().width));
    ASSERT_EQ(upright->pixelHeight(), static_cast<int>(image->size().height));
    EXPECT_TRUE(samePixel(upright->pixel(c.cornerX, c.cornerY), stored->pixel(0, 0)));

    auto reference = ui::renderImage(image->size(), false, 1, [&](cairo_t* cr) {
      image->drawInRect(cr, {{0, 0}, image->size()}, 1.0, std::nullopt, true);
    });
    for (int y = 0; y < upright->pixelHeight(); ++y)
      for (int x = 0; x < upright->pixelWidth(); ++x)
        ASSERT_TRUE(samePixel(upright->pixel(x, y), reference->pixel(x, y))) << x << "," << y;
  }
}

TEST(ScaleAndRotateTest, OutputIsTheSizeInPointsAtScaleOne) {
  // A quarter turn exchanges the sides: 40 x 30 comes out as 30 x 40.
  auto right = numberedBitmap(1, 40, 30)->withOrientation(ui::ImageOrientation::Right);
  auto upright = scaleAndRotate(*right);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->pixelWidth(), 30);
  EXPECT_EQ(upright->pixelHeight(), 40);

  // Two pixels per point make 40 x 30 a picture of 20 x 15 points, and the redraw gives one pixel
  // for each.
  auto retina = numberedBitmap(2, 40, 30)->withOrientation(ui::ImageOrientation::Down);
  upright = scaleAndRotate(*retina);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->pixelWidth(), 20);
  EXPECT_EQ(upright->pixelHeight(), 15);
  EXPECT_EQ(upright->scale(), 1);
}

TEST(ScaleAndRotateTest, UnknownOrientationGivesNothing) {
  // 9 lies outside the accepted raw values 0 to 7.
  auto odd = numberedBitmap()->withOrientation(static_cast<ui::ImageOrientation>(9));
  EXPECT_EQ(scaleAndRotate(*odd), nullptr);
}

TEST(TimeLabelTest, ClockText) {
  // Hours appear from 3600 s on: 3599 is still 59:59, and 3725 is 1 h, 2 min and 5 s.
  struct {
    int32_t seconds;
    const char* text;
  } cases[] = {{0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3599, "59:59"}, {3600, "01:00:00"}, {3725, "01:02:05"}};
  MRTimeLabel label;
  for (const auto& c : cases) {
    label.updateTimeLabel(c.seconds);
    EXPECT_EQ(label.text(), c.text);
  }
}

}  // namespace
}  // namespace snapwell

namespace snapwell {
namespace {

class NotchTest : public ui::testing::UITest {};

// A pad's 24-point inset counts as a notch, as the test is written.
TEST_F(NotchTest, TopInsetAboveTwentyPoints) {
  EXPECT_FALSE(hasNotch()) << "no application window";
  struct {
    ui::DeviceProfile profile;
    bool notch;
  } cases[] = {
      {ui::DeviceProfile::phone(), false}, {ui::DeviceProfile::notchPhone(), true}, {ui::DeviceProfile::pad(), true}};
  for (const auto& c : cases) {
    // The profile goes first, so the window is created under the insets being tested.
    ui::Device::current().setProfile(c.profile);
    auto delegate = std::make_shared<ui::ApplicationDelegate>();
    delegate->window = std::make_shared<ui::Window>();
    ui::Application::shared().setDelegate(delegate);
    EXPECT_EQ(hasNotch(), c.notch) << c.profile.name;
    // Detaches the window, so that neither the next case nor a later test finds it.
    ui::Application::shared().setDelegate(nullptr);
  }
}

}  // namespace
}  // namespace snapwell

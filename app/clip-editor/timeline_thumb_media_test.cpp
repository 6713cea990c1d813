// The strip's frames from a real clip through the asset image generator.
#include <gtest/gtest.h>

#include "app/clip-editor/timeline_thumb_cv.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/queue.h"
#include "testsupport/media_fixtures.h"

namespace sonvelle {
namespace {

TEST(TimelineThumbMedia, CellsFillWithFramesOfTheClipAtMost180Pixels) {
  SNVLDataController::resetForTesting();
  // Ninety frames last the 3 seconds checked below, and at 30 points a second they make a 90-point
  // strip with three records.
  const std::string clip = testsupport::indexClip("strip-source.mp4", {.width = 320, .height = 240, .frames = 90});
  ASSERT_FALSE(clip.empty());
  auto strip = TimelineThumbCV::make(core::Rect::make(0, 0, 375, 49));
  strip->reelViewModel = ReelViewModel::make(media::Asset::assetWithPath(clip));
  ASSERT_NEAR(strip->reelViewModel->duration, 3.0, 0.05);
  strip->setupThumbs(3.0, 30);
  ASSERT_EQ(strip->imageData.size(), 3u);
  auto cell = std::static_pointer_cast<TimelineThumbCVCell>(
      strip->cellForItemAtIndexPath(*strip->thumbCV, ui::IndexPath::forItem(1, 0)));
  // The cell can come back before its frame is ready, so the main run loop has to turn until the
  // image arrives.
  ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return cell->imageInCell->image() != nullptr; }, 30));
  const auto image = cell->imageInCell->image();
  // The source is 320 pixels wide, so a width of 180 shows that the frame was scaled down.
  EXPECT_EQ(image->pixelWidth(), 180);
  EXPECT_EQ(strip->imageData[static_cast<size_t>(strip->recordForRow(1))].thumbGenStatus, ThumbGenStatus::done);
  SNVLDataController::resetForTesting();
}

}  // namespace
}  // namespace sonvelle

/*
 * Checks the media record: which assets count as slow motion, what a new record holds, and that
 * images are stored upright. The assets are built in memory, so no photo library is needed.
 */
#include "snapwell/media.h"

#include <gtest/gtest.h>

namespace snapwell {
namespace {

photos::AssetPtr asset(photos::AssetMediaType type, uint32_t subtypes) {
  auto a = std::make_shared<photos::Asset>();
  a->localIdentifier = "A1";
  a->mediaType = type;
  a->mediaSubtypes = subtypes;
  return a;
}

TEST(MediaTest, SlowMotionNeedsAVideoWithTheHighFrameRateBit) {
  using photos::AssetMediaType;
  EXPECT_TRUE(Media::initMediaWithPHAsset(asset(AssetMediaType::Video, 0x20000))->isVideoTypeSlowMo());
  // Other subtype bits may be set beside 0x20000, but that bit on an image, or a different bit on
  // a video, is not enough.
  EXPECT_TRUE(Media::initMediaWithPHAsset(asset(AssetMediaType::Video, 0x20001))->isVideoTypeSlowMo());
  EXPECT_FALSE(Media::initMediaWithPHAsset(asset(AssetMediaType::Image, 0x20000))->isVideoTypeSlowMo());
  EXPECT_FALSE(Media::initMediaWithPHAsset(asset(AssetMediaType::Video, 0x10000))->isVideoTypeSlowMo());
  auto record = Media::initMediaWithPHAsset(asset(AssetMediaType::Video, 0));
  EXPECT_EQ(record->fetchCompletionStatus, 0);
  EXPECT_EQ(record->getMediaIdentifier(), "A1");
  EXPECT_TRUE(record->getSlowMoTimeRange().isEmpty());
}

TEST(MediaTest, ImagesAreKeptUprightAndRedrawnOnce) {
  // 8 by 6 stored pixels marked Right show a picture 6 wide, which is the width the redrawn image
  // must have.
  auto portrait = ui::Image::filled(8, 6, ui::Color::redColor())->withOrientation(ui::ImageOrientation::Right);
  auto record = Media::initMediaWithPHAsset(asset(photos::AssetMediaType::Image, 0), portrait);
  auto first = record->getMediaImage();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->imageOrientation(), ui::ImageOrientation::Up);
  EXPECT_EQ(first->pixelWidth(), 6);
  // The same object comes back, so the second call does not redraw.
  EXPECT_EQ(record->getMediaImage(), first);

  auto upright = ui::Image::filled(8, 6, ui::Color::whiteColor());
  record->setImage(upright);
  EXPECT_EQ(record->getMediaImage(), upright);
  record->setImage(portrait);
  // The field is read directly, which shows that setImage does the turning and not the getter.
  EXPECT_EQ(record->imageMain->imageOrientation(), ui::ImageOrientation::Up);
}

}  // namespace
}  // namespace snapwell

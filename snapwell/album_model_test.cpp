/*
 * Checks the two models in two ways: bare assets filled in by hand cover durations, 4K and grid
 * order, while real files imported into a library fixture cover the fetch and its 3GPP exclusion.
 * The library case follows an album through two stages: at creation it carries the count its
 * caller passed and no models, and refetchItems() then builds the models and replaces that count.
 */
#include "snapwell/album_model.h"

#include <gtest/gtest.h>

#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"

namespace snapwell {
namespace {

// Makes an asset with no library behind it; the small, zero-length defaults let a case name just
// what it varies.
photos::AssetPtr fakeAsset(photos::AssetMediaType type, double duration = 0, int width = 64, int height = 48,
                           std::string uti = "public.mpeg-4") {
  auto asset = std::make_shared<photos::Asset>();
  asset->mediaType = type;
  asset->duration = duration;
  asset->pixelWidth = width;
  asset->pixelHeight = height;
  asset->uniformTypeIdentifier = std::move(uti);
  return asset;
}

TEST(MediaModelTest, DurationTextAndFourK) {
  using photos::AssetMediaType;
  // Minutes are not split into hours: 3725 s is 62 x 60 + 5, hence 62:05, and 59.9 s is cut, not
  // rounded, to 00:59. 1920 x 1080 is not yet 4K but 1080 x 1921 is, so height counts too, and a
  // still can carry the flag as well.
  struct {
    photos::AssetPtr asset;
    std::optional<std::string> duration;
    bool fourK;
  } cases[] = {
      {fakeAsset(AssetMediaType::Video, 59.9, 1920, 1080), "00:59", false},
      {fakeAsset(AssetMediaType::Video, 3725, 1080, 1921), "62:05", true},
      {fakeAsset(AssetMediaType::Video, 5, 3840, 2160), "00:05", true},
      {fakeAsset(AssetMediaType::Image, 0, 4000, 3000), std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto model = MediaModel::initMediaModelWithPHAsset(c.asset);
    EXPECT_EQ(model->getVedioDurationString(), c.duration);
    EXPECT_EQ(model->isVideo4k(), c.fourK);
    EXPECT_FALSE(model->isModelSelected());
  }
}

TEST(AlbumModelTest, GridItemZeroIsTheLastModelAndOutsideIsNil) {
  AlbumModel album;
  for (int i = 0; i < 5; ++i)
    album.arrMediaModel.push_back(MediaModel::initMediaModelWithPHAsset(fakeAsset(photos::AssetMediaType::Image)));
  EXPECT_EQ(album.getMediaModelAtIndex(0), album.arrMediaModel[4]);
  EXPECT_EQ(album.getMediaModelAtIndex(4), album.arrMediaModel[0]);
  EXPECT_EQ(album.getMediaModelAtIndex(5), nullptr);
  EXPECT_EQ(album.getMediaModelAtIndex(-1), nullptr);
}

class AlbumModelLibraryTest : public testsupport::PhotoLibraryFixture {};

TEST_F(AlbumModelLibraryTest, ThreeGPPFilesCountAtCreationButGetNoModel) {
  namespace ts = testsupport;
  // The copy is named .mp4 but must still be typed public.3gpp, as asserted below; otherwise the
  // exclusion would not be exercised.
  auto movie = importFile(copyAs(ts::indexClip("camera3gp", {.container = "3gp"}), "camera.mp4"));
  importFile(ts::jpegWithOrientation("a", 64, 48, 1));
  importFile(ts::jpegWithOrientation("b", 48, 64, 1));
  ASSERT_EQ(movie->uniformTypeIdentifier, "public.3gpp");
  auto recents = library
                     ->fetchAssetCollections(photos::AssetCollectionType::SmartAlbum,
                                             photos::AssetCollectionSubtype::SmartAlbumUserLibrary)
                     ->firstObject();
  auto options = std::make_shared<photos::FetchOptions>();
  auto assets = library->fetchAssetsInAssetCollection(recents, options.get());
  auto album = AlbumModel::initAlbumModelWithIdentifier(recents->localIdentifier, assets, recents->localizedTitle,
                                                        static_cast<long>(assets->count()), recents, 0, options);
  // 3 is the count handed in, movie included; the refetch keeps models for the two JPEGs and
  // brings it to 2.
  EXPECT_EQ(album->getTotalMediaCount(), 3);
  EXPECT_TRUE(album->arrMediaModel.empty());
  album->refetchItems();
  EXPECT_EQ(album->getTotalMediaCount(), 2);
  EXPECT_EQ(album->getMediaCountForType(1), 2);
  EXPECT_EQ(album->getMediaCountForType(2), 0);
  EXPECT_EQ(album->getMediaCountForType(0), 0);
  EXPECT_EQ(album->getAssetForThumb()->localIdentifier, movie->localIdentifier);  // no type exclusion
}

}  // namespace
}  // namespace snapwell

// The picker report's view of the folder-backed photo library.
#include "app/services/picker_photo_library.h"
#include "platform/photos/authorization.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"

namespace {

class PhotosPickerLibraryTest : public testsupport::PhotoLibraryFixture {};

// Runs the adapter on a library filled by imports, then sets the authorization status and reads it
// back through the adapter.
TEST_F(PhotosPickerLibraryTest, CountsTheLibraryAndReadsALimitedGrantAsFour) {
  importFile(testsupport::patternClip("picker-count-a.mp4", 1.0, 440));
  importFile(testsupport::patternClip("picker-count-b.mp4", 1.5, 660));
  // One still beside two clips, so swapped media types would show up as swapped counts.
  importFile(testsupport::jpegWithOrientation("picker-count", 320, 240, 1));

  sonvelle::PhotosPickerLibrary adapter;
  EXPECT_EQ(adapter.assetCount(1), 1);
  EXPECT_EQ(adapter.assetCount(2), 2);
  EXPECT_EQ(adapter.collectionCount(1, std::nullopt), 0);  // no user albums yet
  // Asks only for more than zero, so the test does not depend on how many smart albums there are.
  EXPECT_GT(adapter.collectionCount(2, 2), 0);             // the smart albums of a new library

  photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
  EXPECT_EQ(adapter.authorizationStatus(), sonvelle::PickerPhotoLibrary::kAuthorized);
  // Expected as 4, which differs from the kAuthorized value that sendPickerEvents() requires.
  photos::Authorization::setStatus(photos::AuthorizationStatus::Limited);
  EXPECT_EQ(adapter.authorizationStatus(), 4);
}

}  // namespace

/*
 * Saves files through the album function and checks the path and error handed back, along with the
 * number of videos in the library. The callback arrives on another thread, so save turns it into a
 * plain return value.
 */
#include "platform/photos/saved_photos_album.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/photos/photo_library.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"

namespace photos {
namespace {

using testsupport::PhotoLibraryFixture;

class SavedPhotosAlbum : public PhotoLibraryFixture {
protected:
  // Blocks until the callback has answered, which keeps the promise it captures by reference alive
  // until then.
  std::pair<std::string, std::optional<core::Error>> save(const std::string& path) {
    std::promise<std::pair<std::string, std::optional<core::Error>>> answer;
    saveVideoAtPathToSavedPhotosAlbum(path, [&](const std::string& p, std::optional<core::Error> e) {
      answer.set_value({p, std::move(e)});
    });
    return answer.get_future().get();
  }
  int64_t videoCount() {
    // 2 is the video media type, given as a number because comparisons hold doubles.
    FetchOptions videos{Predicate::where(Predicate::Key::MediaType, Predicate::Op::Equal, 2)};
    return library->fetchAssets(&videos)->count();
  }
};

TEST_F(SavedPhotosAlbum, AddsACopyOfACompatibleMovieAndKeepsTheFile) {
  std::string movie = copyAs(testsupport::indexClip("album", {}), "SNVLMovie.mov");
  EXPECT_TRUE(isVideoAtPathCompatibleWithSavedPhotosAlbum(movie));
  auto [path, error] = save(movie);
  EXPECT_EQ(path, movie);
  // The message is built only when the check fails, so an empty error is not dereferenced on
  // success.
  EXPECT_FALSE(error) << error->describe();
  EXPECT_EQ(videoCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(movie));
}

TEST_F(SavedPhotosAlbum, RefusesWhatIsNotAMovieWithThePathAndAnErrorOtherThanMinusOne) {
  std::string text = dir.file("notes.mov");
  std::ofstream(text) << "not a movie";
  std::string still = testsupport::jpegWithOrientation("still", 64, 48, 1);
  for (const std::string& bad : {text, still, dir.file("missing.mov")}) {
    EXPECT_FALSE(isVideoAtPathCompatibleWithSavedPhotosAlbum(bad)) << bad;
    if (bad == still) continue;  // a photo is compatible with the library, not with a movie save
    auto [path, error] = save(bad);
    EXPECT_EQ(path, bad);
    ASSERT_TRUE(error);
    EXPECT_NE(error->code, -1);
  }
  // The still was skipped above and the other two saves failed, so the library must hold no video.
  EXPECT_EQ(videoCount(), 0);
}

}  // namespace
}  // namespace photos

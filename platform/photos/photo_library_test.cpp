/*
 * Drives a photo library in a folder on disk through imports, change blocks, fetches and
 * reopening, and checks what the index, the files and the observers show afterwards. Writes go
 * through performChangesAndWait, which reports whether the change was committed; observers are
 * told separately, so tests call waitForObservers before reading what was recorded. Some tests
 * open a second PhotoLibrary on the same folder to see what reached the disk. The authorization
 * tests work on process-wide state, so they begin by resetting or setting it.
 */
#include "platform/photos/photo_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/photos/authorization.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"

namespace photos {
namespace {

namespace fs = std::filesystem;
using testsupport::PhotoLibraryFixture;

// Gives the suite its own name; the library, the scratch folder and the import helper come from
// the fixture.
class PhotoLibraryTest : public PhotoLibraryFixture {};

TEST_F(PhotoLibraryTest, ImportReadsTheContainerNotTheName) {
  // A 3GP file named .mp4, a clip with a quarter-turn tag, a 120 fps clip and a JPEG whose EXIF
  // turns it: the fields come from the probed content.
  std::string threeGP = copyAs(testsupport::indexClip("tiny3gp", {.container = "3gp"}), "camera.mp4");
  // width and height are the displayed size, after any turn: a 64 x 48 clip tagged with 90 degrees
  // is expected as 48 x 64.
  struct Case {
    std::string path;
    AssetMediaType type;
    std::string uti;
    int width, height;
    bool highFrameRate;
  } cases[] = {
      {threeGP, AssetMediaType::Video, "public.3gpp", 64, 48, false},
      {testsupport::indexClip("turned", {.rotate = 90}), AssetMediaType::Video, "public.mpeg-4", 48, 64, false},
      {testsupport::indexClip("fast", {.frames = 24, .fps = 120}), AssetMediaType::Video, "public.mpeg-4", 64, 48,
       true},
      {testsupport::jpegWithOrientation("turned-photo", 64, 48, 6), AssetMediaType::Image, "public.jpeg", 48, 64,
       false},
      // Smaller than the kept thumbnail: scaled up, the decoder's output buffer sized right.
      {testsupport::jpegWithOrientation("small-photo", 40, 30, 1), AssetMediaType::Image, "public.jpeg", 40, 30, false},
      {testsupport::jpegWithOrientation("small-photo", 40, 30, 6), AssetMediaType::Image, "public.jpeg", 30, 40, false},
  };
  // The trace adds the path to a failure, since all cases report from the same lines.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto asset = importFile(c.path);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->mediaType, c.type);
    EXPECT_EQ(asset->uniformTypeIdentifier, c.uti);
    EXPECT_EQ(asset->pixelWidth, c.width);
    EXPECT_EQ(asset->pixelHeight, c.height);
    EXPECT_EQ(asset->isHighFrameRate(), c.highFrameRate);
    // Compares two truths: the duration must be zero for photos and nonzero for clips, so a clip
    // whose length was not probed fails here too.
    EXPECT_EQ(asset->duration == 0, c.type == AssetMediaType::Image);
    // The library names the original itself; the outside name never appears.
    EXPECT_TRUE(asset->originalFile.starts_with("originals/" + asset->localIdentifier + "."));
    auto thumb = ui::Image::fromFile(library->pathForFile(asset->thumbnailFile), 1);
    ASSERT_TRUE(thumb);
    // The short side comes to 260 whatever the source. Every case here is smaller than that, so 40
    // x 30 is enlarged by 260 / 30, about 8.7 times.
    EXPECT_EQ(std::min(thumb->pixelWidth(), thumb->pixelHeight()), 260);
    // The thumbnail must be turned like the asset: the 64 x 48 JPEG with orientation 6 gives one
    // that is taller than wide.
    EXPECT_EQ(thumb->pixelWidth() > thumb->pixelHeight(), c.width > c.height);
  }
}

// The library folder: the command line's --photos, else SONVELLE_PHOTOS, else the home's PhotoLibrary.
TEST_F(PhotoLibraryTest, TheFolderComesFromTheFlagThenTheEnvironmentThenHome) {
  const char* saved = std::getenv("SONVELLE_PHOTOS");
  // Copied before the first setenv or unsetenv, which may invalidate what getenv returned;
  // afterwards saved only tells whether the variable was set.
  std::string kept = saved ? saved : "";
  // Builds an argc/argv pair with a program name in front. The pointers lead into args, the
  // lambda's own copy, so they last only until configure returns.
  auto configure = [](std::vector<std::string> args) {
    args.insert(args.begin(), "sonvelle");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    PhotoLibrary::configure(static_cast<int>(argv.size()), argv.data());
  };
  // An empty value clears the flag, so a folder configured earlier in the process cannot win over
  // the two lower sources.
  configure({"--photos="});
  unsetenv("SONVELLE_PHOTOS");
  EXPECT_EQ(PhotoLibrary::defaultFolder(), core::Paths::home() + "/PhotoLibrary");
  // There is no configure call in between: the environment is read when the folder is asked for.
  setenv("SONVELLE_PHOTOS", "/from/env", 1);
  EXPECT_EQ(PhotoLibrary::defaultFolder(), "/from/env");
  // The flag is given as two arguments here, after an unrelated one, and as a single argument with
  // an equals sign below. Both forms win over the variable, which is still set.
  configure({"--verbose", "--photos", "/from/flag"});
  EXPECT_EQ(PhotoLibrary::defaultFolder(), "/from/flag");
  configure({"--photos=/from/equals"});
  EXPECT_EQ(PhotoLibrary::defaultFolder(), "/from/equals");
  configure({"--photos="});
  EXPECT_EQ(PhotoLibrary::defaultFolder(), "/from/env");
  if (saved)
    setenv("SONVELLE_PHOTOS", kept.c_str(), 1);
  else
    unsetenv("SONVELLE_PHOTOS");
}

// The placeholder is handed out inside the block and the change as a whole then fails, so the test
// holds an identifier that must lead nowhere. Nothing may be left behind: no index row, no asset,
// no file in originals, and the source stays in place.
TEST_F(PhotoLibraryTest, AFileThatDoesNotOpenAddsNothing) {
  std::string bogus = dir.file("notes.mp4");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // import reads it.
  std::ofstream(bogus) << "not a movie";
  ObjectPlaceholder placeholder;
  auto done = library->performChangesAndWait(
      [&](ChangeRequest& r) { placeholder = r.creationRequestForAssetFromVideo(bogus).placeholderForCreatedAsset(); });
  EXPECT_FALSE(done);
  EXPECT_EQ(library->index()->assetCount(), 0);
  EXPECT_FALSE(library->assetWithLocalIdentifier(placeholder.localIdentifier));
  size_t files = 0;
  // The originals folder has to exist even in an empty library, since this iterator throws when it
  // cannot open the folder.
  for (const auto& e : fs::directory_iterator(library->folder() + "/originals")) files += e.is_regular_file();
  EXPECT_EQ(files, 0u);
  EXPECT_TRUE(fs::exists(bogus));
}

// The dates 1000, 1500 and 2000 differ from the import order, so the expected lists prove sorting
// by date: the photo (1500) comes before the newer clip (2000) though it was imported last.
TEST_F(PhotoLibraryTest, SmartAlbumsFollowTheirRulesAndTrashShowsOnlyInTheTrash) {
  auto older = importFile(testsupport::indexClip("plain"), 1000);
  auto newer = importFile(testsupport::indexClip("fast", {.frames = 24, .fps = 120}), 2000);
  auto photo = importFile(testsupport::jpegWithOrientation("photo", 64, 48, 1), 1500);
  ASSERT_TRUE(older && newer && photo);
  ObjectPlaceholder album;
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) {
    // The placeholder names the new album within the same block, before anything is committed, so
    // the album can be created and filled in one change.
    album = r.creationRequestForAssetCollectionWithTitle("Trip");
    r.addAssets(album.localIdentifier, {newer->localIdentifier, older->localIdentifier});
    r.setFavorite(photo->localIdentifier, true);
    r.deleteAssets({older->localIdentifier});
  }));

  // AlbumRegular does not narrow this fetch: all six smart albums come back, in the order checked
  // below.
  auto smart = library->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::AlbumRegular);
  std::vector<std::string> titles;
  std::map<std::string, std::vector<std::string>> members;
  // A title gets an entry in members only when its album holds something; looking up a missing one
  // yields an empty list, which then fails the comparison.
  for (const auto& c : smart->objects()) {
    titles.push_back(c->localizedTitle);
    for (const auto& a : library->fetchAssetsInAssetCollection(c, nullptr)->objects())
      members[c->localizedTitle].push_back(a->localIdentifier);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Recents", "Favorites", "Videos", "Slo-mo", "Recently Added",
                                              "Recently Deleted"}));
  // Oldest first; the trashed clip only in the trash.
  EXPECT_EQ(members["Recents"], (std::vector<std::string>{photo->localIdentifier, newer->localIdentifier}));
  EXPECT_EQ(members["Favorites"], (std::vector<std::string>{photo->localIdentifier}));
  EXPECT_EQ(members["Videos"], (std::vector<std::string>{newer->localIdentifier}));
  EXPECT_EQ(members["Slo-mo"], (std::vector<std::string>{newer->localIdentifier}));
  EXPECT_EQ(members["Recently Deleted"], (std::vector<std::string>{older->localIdentifier}));

  auto users = library->fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any);
  ASSERT_EQ(users->count(), 1u);
  auto trip = library->fetchAssetsInAssetCollection(users->firstObject(), nullptr);
  EXPECT_EQ(trip->count(), 1u);  // member order, trash left out
  // Two clips were added to the album; the count kept on the collection leaves out the trashed
  // one, as the fetch does.
  EXPECT_EQ(users->firstObject()->estimatedAssetCount, 1);

  // The picker's "all" filter: photos (duration 0) and videos of at least a second; the 0.2 s
  // clip is left out, the trashed one too.
  FetchOptions all{Predicate::where(Predicate::Key::Duration, Predicate::Op::GreaterOrEqual, 1.0)
                       .orWhere(Predicate::Key::Duration, Predicate::Op::LessOrEqual, 0.0)};
  // The fast clip lasts 24 / 120 = 0.2 s, which is neither at least 1 nor at most 0. The photo's 0
  // meets the second group.
  auto passing = library->fetchAssets(&all);
  ASSERT_EQ(passing->count(), 1u);
  EXPECT_EQ(passing->firstObject()->localIdentifier, photo->localIdentifier);
}

// Renames a built-in album and reads the title through a second library on the same folder, so the
// new title has to have been stored and opening must not put the default one back.
TEST_F(PhotoLibraryTest, TitlesLiveInTheIndex) {
  auto smart =
      library->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::SmartAlbumUserLibrary);
  ASSERT_EQ(smart->count(), 1u);
  ASSERT_TRUE(library->performChangesAndWait(
      [&](ChangeRequest& r) { r.setTitle(smart->firstObject()->localIdentifier, "Camera Roll"); }));
  auto reopened = PhotoLibrary::open(library->folder());
  ASSERT_TRUE(reopened);
  auto again = (*reopened)->fetchAssetCollections(AssetCollectionType::SmartAlbum,
                                                  AssetCollectionSubtype::SmartAlbumUserLibrary);
  EXPECT_EQ(again->firstObject()->localizedTitle, "Camera Roll");
}

// Follows results through three changes: a clip imported, an album created, the clip trashed.
// Details come back empty when a change does not touch the query. Fetch results are snapshots, so
// lists, taken while there were no albums, still serves as the state before the album arrives.
TEST_F(PhotoLibraryTest, ChangeDetailsAreAnsweredPerQueryEvenAfterARefetch) {
  auto observer = std::make_shared<testsupport::RecordingChangeObserver>();
  library->registerChangeObserver(observer);
  auto videos =
      library->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::SmartAlbumVideos)
          ->firstObject();
  auto favorites =
      library->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::SmartAlbumFavorites)
          ->firstObject();
  auto lists = library->fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any);

  auto clip = importFile(testsupport::indexClip("plain"));
  library->waitForObservers();
  ASSERT_EQ(observer->changes.size(), 1u);
  // A reference into the observer's own list, so it is used only until the next change is
  // recorded.
  const auto& change = observer->changes.front();
  // The page refetched before the change reached it: the query still gets details.
  auto refetched = library->fetchAssetsInAssetCollection(videos, nullptr);
  ASSERT_EQ(refetched->count(), 1u);
  auto details = change->changeDetailsForFetchResult(refetched);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->fetchResultAfterChanges->count(), 1u);
  // A brand new result for the same query gets details as well: the query is matched, not the
  // object.
  EXPECT_TRUE(change->changeDetailsForFetchResult(library->fetchAssetsInAssetCollection(videos, nullptr)));
  // The clip is not a favorite, so the import leaves this query alone.
  EXPECT_FALSE(change->changeDetailsForFetchResult(library->fetchAssetsInAssetCollection(favorites, nullptr)));
  EXPECT_FALSE(change->changeDetailsForFetchResult(lists));  // asset changes leave the album lists alone

  // An album added: the list gets details with the insert.
  ASSERT_TRUE(
      library->performChangesAndWait([](ChangeRequest& r) { r.creationRequestForAssetCollectionWithTitle("New"); }));
  library->waitForObservers();
  ASSERT_EQ(observer->changes.size(), 2u);
  // The list was empty when fetched, so the new album is inserted at index 0.
  auto listDetails = observer->changes.back()->changeDetailsForFetchResult(lists);
  ASSERT_TRUE(listDetails);
  EXPECT_EQ(listDetails->insertedIndexes, (std::vector<size_t>{0}));

  // Trashing removes it from the videos page: details with a removal, for the old result.
  ASSERT_TRUE(library->performChangesAndWait([&](ChangeRequest& r) { r.deleteAssets({clip->localIdentifier}); }));
  library->waitForObservers();
  // refetched still holds the clip at index 0, and that is the index reported as removed.
  auto removal = observer->changes.back()->changeDetailsForFetchResult(refetched);
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->removedIndexes, (std::vector<size_t>{0}));
  EXPECT_EQ(removal->fetchResultAfterChanges->count(), 0u);
}

// A second library on the same folder stands in for the other process. Its commit does not reach
// the first library's observer until pollForChanges picks it up.
TEST_F(PhotoLibraryTest, OtherProcessesWritesArriveWhenPolled) {
  auto observer = std::make_shared<testsupport::RecordingChangeObserver>();
  library->registerChangeObserver(observer);
  auto other = PhotoLibrary::open(library->folder());
  ASSERT_TRUE(other);
  ASSERT_TRUE((*other)->performChangesAndWait(
      [](ChangeRequest& r) { r.creationRequestForAssetCollectionWithTitle("Elsewhere"); }));
  // Waiting first gives the empty check its meaning: a notification already under way would have
  // been delivered by now.
  library->waitForObservers();
  EXPECT_TRUE(observer->changes.empty());
  library->pollForChanges();
  library->waitForObservers();
  ASSERT_EQ(observer->changes.size(), 1u);
  auto lists = library->fetchAssetCollections(AssetCollectionType::Album, AssetCollectionSubtype::Any);
  EXPECT_EQ(lists->firstObject()->localizedTitle, "Elsewhere");
  // A released observer is simply skipped.
  observer.reset();
  // Nothing is compared after this write: the test passes if polling and delivery cope with an
  // observer that is gone.
  ASSERT_TRUE(
      (*other)->performChangesAndWait([](ChangeRequest& r) { r.creationRequestForAssetCollectionWithTitle("Again"); }));
  library->pollForChanges();
  library->waitForObservers();
}

// The damaged file must survive under another path with its exact bytes, while the library still
// opens with a working index.
TEST_F(PhotoLibraryTest, ACorruptIndexIsSetAsideNeverOverwritten) {
  std::string folder = dir.file("corrupt-library");
  fs::create_directories(folder);
  std::ofstream(folder + "/index.sqlite") << "this is not a database, but someone's data";
  auto opened = PhotoLibrary::open(folder);
  ASSERT_TRUE(opened);
  ASSERT_TRUE((*opened)->setAsideIndex());
  std::ifstream kept(*(*opened)->setAsideIndex());
  std::string text((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(text, "this is not a database, but someone's data");
  // The index that replaces it already has the six smart albums.
  EXPECT_EQ((*opened)->fetchAssetCollections(AssetCollectionType::SmartAlbum, AssetCollectionSubtype::Any)->count(),
            6u);
}

// Limited access is answered in two ways: the request's callback and the plain status say
// Authorized, while the status asked by access level says Limited.
TEST_F(PhotoLibraryTest, AuthorizationKeepsItsAnswerAndLimitedReadsAsAccess) {
  // A reset sends the next read to the preferences file, so NotDetermined below depends on a home
  // folder with no stored answer.
  Authorization::resetForTesting();
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::NotDetermined);
  Authorization::setRequestHook([] { return AuthorizationStatus::Limited; });
  std::promise<std::pair<AuthorizationStatus, std::thread::id>> answered;
  // The thread's identifier is sent along to show that the callback does not run on the caller's
  // thread.
  Authorization::requestAuthorization([&](AuthorizationStatus s) {
    answered.set_value({s, std::this_thread::get_id()});
  });
  auto [status, thread] = answered.get_future().get();
  EXPECT_EQ(status, AuthorizationStatus::Authorized);
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::Authorized);
  EXPECT_EQ(Authorization::authorizationStatusForAccessLevel(AccessLevel::ReadWrite), AuthorizationStatus::Limited);
  Authorization::resetForTesting();  // read back from the preferences file
  EXPECT_EQ(Authorization::authorizationStatusForAccessLevel(AccessLevel::ReadWrite), AuthorizationStatus::Limited);
}

// While the user is being asked, the status stays readable (the main thread reads it).
TEST_F(PhotoLibraryTest, TheStatusStaysReadableWhileTheUserIsAsked) {
  Authorization::setStatus(AuthorizationStatus::NotDetermined);
  std::promise<void> release;
  // Shared, since the hook captures it by copy and a plain std::future cannot be copied.
  auto answer = release.get_future().share();
  std::promise<AuthorizationStatus> replied;
  Authorization::setRequestHook([answer] {
    answer.wait();
    return AuthorizationStatus::Authorized;
  });
  // This has to return while the hook is still waiting, because the release comes from this same
  // thread further down.
  Authorization::requestAuthorization([&](AuthorizationStatus status) { replied.set_value(status); });
  // Read on another thread with a time limit, so a status call that waits for the hook is noticed.
  auto readStatus = std::async(std::launch::async, [] { return Authorization::authorizationStatus(); });
  ASSERT_EQ(readStatus.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "blocked behind the question";
  EXPECT_EQ(readStatus.get(), AuthorizationStatus::NotDetermined);
  release.set_value();
  auto reply = replied.get_future();
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reply.get(), AuthorizationStatus::Authorized);
  EXPECT_EQ(Authorization::authorizationStatus(), AuthorizationStatus::Authorized);
  // The hook is process-wide and would otherwise answer for later tests.
  Authorization::setRequestHook(nullptr);
}

}  // namespace
}  // namespace photos

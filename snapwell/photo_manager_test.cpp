/*
 * Runs the photo manager against a fixture library and checks which albums it lists, in what
 * order, and which messages its delegate receives. The delegate logs each message as a string, and
 * the tests drain that log with take() to compare whole sequences, so both a missing and an extra
 * message fail. Building a manager with access already granted fills the catalogue before the
 * factory returns. Later library edits reach the manager only after settle(), so a test must call
 * it between an edit and a check of the catalogue or the log.
 */
#include "snapwell/photo_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/photos/authorization.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/photo_library.h"

namespace snapwell {
namespace {

namespace ts = testsupport;
using photos::AuthorizationStatus;

// Logs delegate messages in arrival order. The mutex is needed because willStartFetchingAssets
// comes on the thread of the authorisation reply, while the test reads the log from its own
// thread.
class RecordingDelegate : public PhotoManagerDelegate {
public:
  void userAuthorized(bool yes) override { note(yes ? "userAuthorized:YES" : "userAuthorized:NO"); }
  void showEmptyMediaWarning() override { note("showEmptyMediaWarning"); }
  void photoLibraryChanged(const photos::ChangePtr&) override { note("photoLibraryChanged"); }
  void hideEmptyMediaWarning() override { note("hideEmptyMediaWarning"); }
  void firstTimeAuthorization() override { note("firstTimeAuthorization"); }
  void reloadPhotoCollection(const photos::ChangePtr&) override { note("reloadPhotoCollection"); }
  void userAccessFirstTime() override { note("userAccessFirstTime"); }
  bool shouldShow4kVideo() override { return allow4k; }
  void willStartFetchingAssets() override { note("willStartFetchingAssets"); }
  void didEndStartFetchingAssets() override {
    note("didEndStartFetchingAssets");
    // The hook is taken out before it runs, so a build started later, or from within the hook
    // itself, finds it empty and does not repeat it.
    if (auto once = std::exchange(duringBuild, nullptr)) once();
  }

  // Returns the log and leaves it empty, so the next comparison covers only what arrived since
  // this call.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(messages, {});
  }
  bool allow4k = false;
  std::function<void()> duringBuild;  // run once, inside the next catalogue build

  void note(std::string m) {
    std::lock_guard lock(mutex);
    messages.push_back(std::move(m));
  }

private:
  std::mutex mutex;
  std::vector<std::string> messages;
};

std::vector<std::string> names(const PhotoManager& manager) {
  std::vector<std::string> out;
  for (const auto& album : manager.albumList) out.push_back(album->getAlbumName());
  return out;
}

class PhotoManagerTest : public ts::PhotoLibraryFixture {
protected:
  void SetUp() override {
    PhotoLibraryFixture::SetUp();
    // Access is granted by default so that the factory builds at once. A test of the first
    // authorisation sets its own status before making a manager.
    photos::Authorization::setStatus(AuthorizationStatus::Authorized);
  }
  // Lets the library's change reach the manager and the main queue apply it.
  void settle() {
    // Waiting comes first: the observers must have queued their work before the main queue is run
    // until idle, or the run could finish with the change still on its way.
    library->waitForObservers();
    core::Clock::current().runUntilIdle();
  }
  // Creates and fills the album in one change, so observers never see it empty. The placeholder's
  // identifier already works for addAssets inside the block and stays the album's identifier
  // afterwards.
  std::string createAlbum(const std::string& title, const std::vector<photos::AssetPtr>& members) {
    photos::ObjectPlaceholder album;
    EXPECT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
      album = r.creationRequestForAssetCollectionWithTitle(title);
      std::vector<std::string> ids;
      for (const auto& a : members) ids.push_back(a->localIdentifier);
      r.addAssets(album.localIdentifier, ids);
    }));
    return album.localIdentifier;
  }
  void renameSmart(photos::AssetCollectionSubtype rule, const std::string& title) {
    // Looked up by subtype rather than title, since the title is what changes.
    auto c = library->fetchAssetCollections(photos::AssetCollectionType::SmartAlbum, rule)->firstObject();
    ASSERT_TRUE(
        library->performChangesAndWait([&](photos::ChangeRequest& r) { r.setTitle(c->localIdentifier, title); }));
  }
  // The fixture owns the delegate because the manager holds it only weakly; a temporary passed to
  // the factory would be gone before the first message.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(PhotoManagerTest, TheFilterOfEachPickerType) {
  // Two-frame clips at 2 fps last exactly 1.0 s.
  auto uhd = importFile(ts::indexClip("uhd", {.width = 3840, .height = 2160, .frames = 2, .fps = 2}));
  // Together with the next clip this shows that width alone does not decide: 1080 by 2400 is left
  // out of the video picker without 4K, while the wider 1920 by 1080 stays.
  auto tall = importFile(ts::indexClip("tall", {.width = 1080, .height = 2400, .frames = 2, .fps = 2}));
  auto hd = importFile(ts::indexClip("hd", {.width = 1920, .height = 1080, .frames = 2, .fps = 2}));
  // Nine frames at 10 fps last 0.9 s and are filtered out, while the clips of exactly 1.0 s pass,
  // so the shortest length allowed lies between the two and 1.0 s is included.
  auto shortClip = importFile(ts::indexClip("short", {.frames = 9, .fps = 10}));
  auto photo = importFile(ts::jpegWithOrientation("photo", 64, 48, 1));
  struct Case {
    long type;
    bool allow4k;
    std::vector<photos::AssetPtr> shown;
  } cases[] = {
      {0, false, {uhd, tall, hd, photo}},
      {1, false, {photo}},
      {2, false, {hd}},
      {2, true, {uhd, tall, hd}},
  };
  // The first case keeps the large clips although allow4k is false: the delegate's answer narrows
  // the video picker (type 2), not the mixed one (type 0).
  for (const auto& c : cases) {
    // Gives each case its own trace number, for example 20 for type 2 without 4K and 21 with it.
    SCOPED_TRACE(c.type * 10 + c.allow4k);
    // Must be set before the manager is made, because the filter is applied during the build
    // inside the factory.
    delegate->allow4k = c.allow4k;
    auto manager = PhotoManager::photoManagerWithType(c.type, delegate);
    long recents = manager->findAlbumIndexByName("Recents");
    ASSERT_GE(recents, 0);
    // Sets are compared because the order of assets within an album is not under test.
    std::set<std::string> got, want;
    for (const auto& a : manager->getAlbumModelAtIndex(recents)->getAssetCollection()->objects())
      got.insert(a->localIdentifier);
    for (const auto& a : c.shown) want.insert(a->localIdentifier);
    EXPECT_EQ(got, want);
    // The clip is in the library, so a false answer shows that mediaExist applies the length
    // filter too.
    EXPECT_EQ(manager->mediaExist(shortClip->localIdentifier), false);
  }
}

TEST_F(PhotoManagerTest, CatalogueOrderAndRebuilds) {
  auto clip = importFile(ts::indexClip("plain"));
  auto photo = importFile(ts::jpegWithOrientation("photo", 64, 48, 1));
  createAlbum("videos", {clip});
  createAlbum("Camera Roll", {clip});
  std::string trip = createAlbum("Trip", {photo});

  auto manager = PhotoManager::photoManagerWithType(0, delegate);
  // With access already granted there is no authorisation reply, hence no willStartFetchingAssets.
  EXPECT_EQ(delegate->take(),
            (std::vector<std::string>{"userAuthorized:YES", "didEndStartFetchingAssets", "hideEmptyMediaWarning"}));
  // "Videos" first; a user "Camera Roll" joins the priority block (no smart one has the title);
  // the user "videos" stays behind the smart one.
  EXPECT_EQ(names(*manager),
            (std::vector<std::string>{"Videos", "Camera Roll", "Recents", "Recently Added", "videos", "Trip"}));

  // Adding a user album rebuilds without sorting: "Recents" keeps its platform place.
  createAlbum("New", {photo});
  settle();
  EXPECT_EQ(names(*manager),
            (std::vector<std::string>{"Videos", "Camera Roll", "Recents", "Recently Added", "videos", "Trip", "New"}));
  // A rebuild after a change does not repeat didEndStartFetchingAssets, unlike the first build. No
  // reload is sent either, as no album that was already listed changed.
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"photoLibraryChanged", "hideEmptyMediaWarning"}));

  // An album losing its last asset leaves the list.
  ASSERT_TRUE(library->performChangesAndWait(
      [&](photos::ChangeRequest& r) { r.removeAssets(trip, {photo->localIdentifier}); }));
  settle();
  EXPECT_EQ(manager->findAlbumIndexByName("Trip"), -1);
  // "Trip" held one photo, so the removal empties it. Since the contents of a listed album
  // changed, reloadPhotoCollection follows the two catalogue messages.
  EXPECT_EQ(delegate->take(),
            (std::vector<std::string>{"photoLibraryChanged", "hideEmptyMediaWarning", "reloadPhotoCollection"}));
}

TEST_F(PhotoManagerTest, ARebuildWithoutVideosPutsCameraRollFirst) {
  // The smart album otherwise listed as "Recents" now carries the priority title, so the placement
  // of a smart "Camera Roll" is tested here, not that of a user album.
  renameSmart(photos::AssetCollectionSubtype::SmartAlbumUserLibrary, "Camera Roll");
  auto clip = importFile(ts::indexClip("plain"));
  importFile(ts::jpegWithOrientation("photo", 64, 48, 1));
  auto manager = PhotoManager::photoManagerWithType(0, delegate);
  EXPECT_EQ(names(*manager), (std::vector<std::string>{"Videos", "Camera Roll", "Recently Added"}));
  // The only video goes and an album comes in the same change: a rebuild with no "Videos".
  ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
    // Both edits share one change so that they lead to a single rebuild. The new album has no
    // assets and never appears in the list; its insertion is there to force the rebuild.
    r.deleteAssets({clip->localIdentifier});
    r.creationRequestForAssetCollectionWithTitle("Empty");
  }));
  settle();
  EXPECT_EQ(names(*manager), (std::vector<std::string>{"Camera Roll", "Recently Added"}));
}

// The manager watches the library before its first build: a change made meanwhile still arrives.
// A rebuild does not remember the last build's "Videos": with none now, a user "Camera Roll"
// goes to the front, not behind the first album.
TEST_F(PhotoManagerTest, ARebuildForgetsThePreviousVideosAlbum) {
  auto clip = importFile(ts::indexClip("plain"));
  auto photo = importFile(ts::jpegWithOrientation("photo", 64, 48, 1));
  createAlbum("Camera Roll", {photo});
  auto manager = PhotoManager::photoManagerWithType(0, delegate);
  // With "Videos" present, the user "Camera Roll" takes index 1.
  EXPECT_EQ(names(*manager), (std::vector<std::string>{"Videos", "Camera Roll", "Recents", "Recently Added"}));
  ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
    r.deleteAssets({clip->localIdentifier});
    r.creationRequestForAssetCollectionWithTitle("Empty");
  }));
  settle();
  // If the earlier "Videos" were still remembered, "Camera Roll" would again go to index 1 and
  // "Recents" would lead the list.
  EXPECT_EQ(names(*manager), (std::vector<std::string>{"Camera Roll", "Recents", "Recently Added"}));
}

TEST_F(PhotoManagerTest, AChangeDuringTheFirstBuildIsNotLost) {
  auto clip = importFile(ts::indexClip("plain"));
  // The album is created while the first build is reporting its end. That build has already
  // collected its albums, so "Late" can only come in through the change observer.
  delegate->duringBuild = [&] { createAlbum("Late", {clip}); };
  auto manager = PhotoManager::photoManagerWithType(0, delegate);
  EXPECT_EQ(manager->findAlbumIndexByName("Late"), -1);
  // Drops the first build's messages, leaving the later check with those of the change alone.
  delegate->take();
  settle();
  EXPECT_GE(manager->findAlbumIndexByName("Late"), 0);
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"photoLibraryChanged", "hideEmptyMediaWarning"}));
}

// The catalogue and the album on screen hear of a change before the notification goes out.
TEST_F(PhotoManagerTest, TheNotificationFollowsTheDelegatesMessages) {
  auto photo = importFile(ts::jpegWithOrientation("photo", 64, 48, 1));
  auto manager = PhotoManager::photoManagerWithType(0, delegate);
  delegate->take();
  // The observer writes into the delegate's log, which puts notifications and delegate messages
  // into one sequence whose order can be compared.
  auto token = core::NotificationCenter::defaultCenter().addObserver(
      kPhotoLibraryDidChangeNotificaion, nullptr, [&](const core::Notification&) { delegate->note("notification"); });
  // A new asset alters albums that already exist but adds none, so a reload is sent and no
  // rebuild. The new album further down gives the opposite pair.
  importFile(ts::jpegWithOrientation("photo", 64, 48, 1));
  settle();
  EXPECT_EQ(delegate->take(), (std::vector<std::string>{"reloadPhotoCollection", "notification"}));
  createAlbum("New", {photo});
  settle();
  EXPECT_EQ(delegate->take(),
            (std::vector<std::string>{"photoLibraryChanged", "hideEmptyMediaWarning", "notification"}));
  // The notification centre outlives the test and the observer captures the fixture by reference,
  // so it must be removed before the test ends.
  core::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PhotoManagerTest, FirstAuthorisationMessageOrders) {
  importFile(ts::jpegWithOrientation("photo", 64, 48, 1));
  for (auto answer : {AuthorizationStatus::Authorized, AuthorizationStatus::Denied}) {
    // Set again on each pass, because the pass before it has already answered the request.
    photos::Authorization::setStatus(AuthorizationStatus::NotDetermined);
    photos::Authorization::setRequestHook([answer] { return answer; });
    auto manager = PhotoManager::photoManagerWithType(0, delegate);
    // The factory returns before the answer is handled: access counts as refused for now and the
    // catalogue is empty, even on the pass that will grant it.
    EXPECT_EQ(delegate->take(), (std::vector<std::string>{"firstTimeAuthorization", "userAuthorized:NO"}));
    EXPECT_EQ(manager->getAlbumCount(), 0);
    core::Clock::current().runUntilIdle();
    if (answer == AuthorizationStatus::Authorized) {
      // A granted first request does not send userAuthorized:YES; userAccessFirstTime, sent after
      // the build, takes its place.
      EXPECT_EQ(delegate->take(), (std::vector<std::string>{"willStartFetchingAssets", "didEndStartFetchingAssets",
                                                            "hideEmptyMediaWarning", "userAccessFirstTime"}));
      EXPECT_GT(manager->getAlbumCount(), 0);
    } else {
      // willStartFetchingAssets comes before the answer is examined, so it is sent on refusal too,
      // but no build follows it.
      EXPECT_EQ(delegate->take(), (std::vector<std::string>{"willStartFetchingAssets", "userAuthorized:NO"}));
    }
  }
}

TEST_F(PhotoManagerTest, ASavedMovieIsFoundByItsPlaceholder) {
  auto manager = PhotoManager::photoManagerWithType(2, delegate);
  EXPECT_EQ(delegate->take().back(), "showEmptyMediaWarning");
  int notifications = 0;
  auto token = core::NotificationCenter::defaultCenter().addObserver(
      kPhotoLibraryDidChangeNotificaion, nullptr, [&](const core::Notification&) { ++notifications; });
  // Both movies are saved successfully, but the 15-frame one is too short for the filter and must
  // not be found.
  for (auto [name, frames, found] : {std::tuple{"recording", 30, true}, std::tuple{"half-second", 15, false}}) {
    // performChanges returns before the save is done. Waiting on the promise keeps the placeholder
    // and the promise alive until the callbacks that refer to them have run.
    std::promise<bool> completed;
    photos::ObjectPlaceholder placeholder;
    library->performChanges(
        [&](photos::ChangeRequest& r) {
          placeholder = r.creationRequestForAssetFromVideo("file://" + ts::indexClip(name, {.frames = frames}))
                            .placeholderForCreatedAsset();
        },
        [&](bool ok, std::optional<core::Error>) { completed.set_value(ok); });
    ASSERT_TRUE(completed.get_future().get());
    // Asked before settle(), so the movie has to be found in the library itself and not through
    // the catalogue, which has yet to hear of the change.
    EXPECT_EQ(manager->mediaExist(placeholder.localIdentifier), found) << name;
    settle();
  }
  // The clip that was filtered out still changed the library, so it is announced as well.
  EXPECT_EQ(notifications, 2);
  EXPECT_EQ(names(*manager), (std::vector<std::string>{"Videos", "Recents", "Recently Added"}));
  core::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace snapwell

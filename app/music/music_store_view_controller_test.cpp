// The music screen: "Skip", the message for a short catalogue, reload on a catalogue update,
// "Record", "My Music" from access to the pick, with the 4 s watchdog, and its place below the
// notch.
#include "app/music/music_store_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/music/music_category_collection_view_cell.h"
#include "app/music/music_search_collection_view_cell.h"
#include "app/music/music_store_manager.h"
#include "app/services/analytics_client.h"
#include "app/services/event_tracker.h"
#include "platform/core/paths.h"
#include "platform/core/plist.h"
#include "platform/core/settings.h"
#include "platform/musiclibrary/authorization.h"
#include "platform/musiclibrary/media_library.h"
#include "platform/ui/alert.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/test_support.h"
#include "testsupport/media_fixtures.h"
#include "testsupport/temp_dir.h"

namespace sonvelle {
namespace {

namespace fs = std::filesystem;
using musiclibrary::AuthorizationStatus;

// Flattens each callback into one string, so a test can compare kind, content and order in a
// single vector. A library song is recorded by its last path component because its folder is
// temporary and differs between runs.
class RecordingMusicDelegate : public MusicViewControllerDelegate {
public:
  void selectedMusicOfCategoryAtPath(const std::string& name, const std::string&, const core::URL&) override {
    calls.push_back("track " + name);
  }
  void recordPressedOnMusicViewController(const std::shared_ptr<MusicViewController>&) override {
    calls.push_back("record");
  }
  void selectedLibraryMusicUrl(const core::URL& url) override { calls.push_back("library " + url.lastPathComponent()); }
  std::vector<std::string> calls;
};

// category("Chill", 2) gives the files "Chill 0.mp3" and "Chill 1.mp3". The array is assigned
// before the loop, so a count of 0 yields an empty "files" list and not a missing key.
core::Value category(const std::string& name, int files) {
  core::Value c = core::Value::dictionary();
  c["category"] = name;
  c["files"] = core::Value::array();
  for (int i = 0; i < files; ++i) c["files"].push_back(name + " " + std::to_string(i) + ".mp3");
  return c;
}

// Swaps process-wide state (paths, settings, analytics, catalogue source, library access and
// picker presenter) for versions the test controls, then leaves a bare host controller in a
// window. Nothing of the music screen exists until a test calls open().
class MusicScreen : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // Saved before the redirect so TearDown can put them back. The snapshot test also uses
    // previousBundle to reach the built bundle's images.
    previousBundle = core::Paths::bundle();
    previousHome = core::Paths::home();
    core::Paths::setBundle(bundle.str());
    core::Paths::setHome(home.str());
    core::Settings::resetForTesting();
    analytics = std::make_shared<RecordingAnalyticsClient>();
    EventTracker::setClient(analytics);
    core::Value list = core::Value::dictionary();
    // Three categories are written, but the tests count one tile after opening. "Basic" and
    // "Featured" are there to show that the screen leaves them out, and "Happy Songs" is category
    // 0.
    for (const char* name : {"Basic", "Featured"}) list["Tracks"].push_back(category(name, 1));
    list["Tracks"].push_back(category("Happy Songs", 3));
    fs::create_directories(bundle.path() / "sonvelle");
    // The list is on disk before MusicStoreManager is reset below, so the file exists whenever the
    // manager reads it.
    ASSERT_TRUE(core::writePlistFile(bundle.file("sonvelle/DefaultMusics.plist"), list));
    source = std::make_shared<FakeCatalogueSource>();
    MusicStoreManager::resetForTesting(source);
    musiclibrary::Authorization::resetForTesting();
    // This fake counts presentation requests and completes one only when finishPresenting() is
    // called. That lets a test hold the picker halfway up and reach the watchdog.
    presenter = std::make_shared<musiclibrary::FakeMediaPickerPresenter>();
    musiclibrary::MediaPickerPresenter::setShared(presenter);
    host = std::make_shared<ui::ViewController>();
    makeWindow(host);
  }
  // The fixture drops its own references to the screen first, while the fakes are still installed.
  // The shared state is restored only after the base class has finished its teardown.
  void TearDown() override {
    screen.reset();
    nav.reset();
    UITest::TearDown();
    musiclibrary::MediaPickerPresenter::setShared(nullptr);
    musiclibrary::Authorization::resetForTesting();
    MusicStoreManager::resetForTesting();
    EventTracker::setClient(nullptr);
    core::Paths::setBundle(previousBundle);
    core::Paths::setHome(previousHome);
    core::Settings::resetForTesting();
  }
  // The order matters: the scene is registered before init() looks for it, and the delegate and
  // flag are set before presentation titles the buttons. The closing idle() and layout give the
  // cells and header their views. ASSERT_TRUE leaves only this helper, so after a failed cast the
  // calling test still goes on, with an empty screen.
  void open(bool fromNewProject = false) {
    MusicStoreViewController::registerScene();
    screen = std::dynamic_pointer_cast<MusicStoreViewController>(MusicViewController::init());
    ASSERT_TRUE(screen);
    screen->setDelegate(delegate);
    screen->setIsFromNewProjectStart(fromNewProject);
    nav = std::make_shared<ui::NavigationController>(screen);
    host->presentViewController(nav, false);
    idle();
    window->layoutIfNeeded();
  }
  // Returns null both when nothing is presented and when the presented controller is something
  // other than an alert.
  std::shared_ptr<ui::AlertController> alertOn(ui::ViewController& vc) {
    return std::dynamic_pointer_cast<ui::AlertController>(vc.presentedViewController());
  }
  // Counts the whole of section 1, so the search entry is included while it is shown.
  int categoryTiles() { return screen->categoryCollectionView->numberOfItemsInSection(1); }
  // A full-screen window on another device, hosting the screen from then on.
  void useProfile(const ui::DeviceProfile& profile) {
    // The profile changes before the window is made, so that the window and everything presented
    // in it belong to the new device. The new host replaces the one from SetUp.
    ui::Device::current().setProfile(profile);
    host = std::make_shared<ui::ViewController>();
    makeWindow(host);
  }
  // A null target converts to window coordinates, so a button inside a shifted bar can be compared
  // with the device's safe top.
  double topInWindow(ui::View& view) { return view.convertRectToView(view.bounds(), nullptr).minY(); }

  testsupport::TempDir bundle{"musicscreen-bundle"};
  testsupport::TempDir home{"musicscreen-home"};
  std::string previousBundle, previousHome;
  std::shared_ptr<RecordingAnalyticsClient> analytics;
  std::shared_ptr<FakeCatalogueSource> source;
  std::shared_ptr<musiclibrary::FakeMediaPickerPresenter> presenter;
  std::shared_ptr<RecordingMusicDelegate> delegate = std::make_shared<RecordingMusicDelegate>();
  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<MusicStoreViewController> screen;
};

TEST_F(MusicScreen, SkipClosesTheScreenWithoutAnAnswer) {
  open(true);
  EXPECT_EQ(screen->btnCancel->titleForState(ui::ControlStateNormal), "Skip");
  ASSERT_TRUE(screen->sectionHeader);
  EXPECT_EQ(screen->sectionHeader->btnCancel->titleForState(ui::ControlStateNormal), "Skip");
  EXPECT_EQ(screen->sectionHeader->labelHeader->text(), "  Select a Music");
  // The screen view has to be the first event recorded. at() throws if there is none, which fails
  // the test without reading past the end.
  EXPECT_EQ(analytics->events.at(0).name, "screen_view");
  // The touch goes through the section header's button, not the top bar's, although both carry the
  // same title. The second that follows lets the dismissal finish before the host is checked.
  screen->sectionHeader->btnCancel->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  advance(1);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(MusicScreen, MessageWhileAtMostOneCategoryAndReloadOnACatalogueUpdate) {
  open();
  EXPECT_EQ(screen->btnCancel->titleForState(ui::ControlStateNormal), "Cancel");
  EXPECT_EQ(categoryTiles(), 1);
  EXPECT_FALSE(screen->viewMsg->isHidden());
  core::Value root = core::Value::dictionary();
  root["Tracks"].push_back(category("Chill", 2));
  // This entry has no "files" key at all, unlike category(name, 0), which has an empty list. Its
  // tile must still show a count of "0".
  root["Tracks"].push_back(core::Value(core::Dictionary{{"category", core::Value("No files")}}));
  source->push(root);
  // The pushed categories join the default one and do not replace it: 1 + 2 = 3. That is more than
  // one, so the message goes away, and "No files" lands at item 2.
  EXPECT_EQ(categoryTiles(), 3);
  EXPECT_TRUE(screen->viewMsg->isHidden());
  window->layoutIfNeeded();
  auto tile = std::dynamic_pointer_cast<MusicCategoryCollectionViewCell>(
      screen->categoryCollectionView->cellForItemAtIndexPath(ui::IndexPath::forItem(2, 1)));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->lblCategoryName->text(), "No files");
  EXPECT_EQ(tile->lblCategoryCount->text(), "0");
}

TEST_F(MusicScreen, RecordOnlyTellsTheDelegateAndACategoryPushesItsList) {
  open();
  screen->btnRecordPressed();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"record"}));
  // The screen is still presented after "Record", so closing it is left to whoever receives the
  // request.
  EXPECT_EQ(host->presentedViewController(), nav);
  // No search entry is shown here, so item 0 of section 1 is the first category. The push is
  // checked only after idle().
  screen->didSelectItemAtIndexPath(*screen->categoryCollectionView, ui::IndexPath::forItem(0, 1));
  idle();
  ASSERT_TRUE(screen->listViewController());
  EXPECT_EQ(nav->topViewController(), screen->listViewController().get());
  EXPECT_EQ(screen->listViewController()->categoryName, "Happy Songs");
}

TEST_F(MusicScreen, TheSearchEntryOpensAndClosesTheOnlineSearchOverTheScreen) {
  open();
  EXPECT_EQ(categoryTiles(), 1);
  screen->setShouldShowItunesSearch(true);
  // Setting the flag does not refresh the collection by itself. After the reload the count goes
  // from 1 to 2, with the search entry in front of "Happy Songs".
  screen->categoryCollectionView->reloadData();
  window->layoutIfNeeded();
  ASSERT_EQ(categoryTiles(), 2);
  auto entry = std::dynamic_pointer_cast<MusicSearchCollectionViewCell>(
      screen->categoryCollectionView->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 1)));
  ASSERT_TRUE(entry);
  // The entry spans the row and does not take a half-width tile like the categories.
  EXPECT_EQ(entry->frame().size, (core::Size{screen->categoryCollectionView->bounds().size.width - 28, 66}));

  // Beginning to edit the entry's bar is refused and lays the search over the screen.
  EXPECT_FALSE(entry->searchBar->becomeFirstResponder());
  auto search = screen->musicSearchViewController;
  ASSERT_TRUE(search);
  EXPECT_EQ(search->parentViewController(), screen.get());
  EXPECT_EQ(search->view()->superview(), screen->view().get());
  EXPECT_EQ(search->view()->frame(), screen->view()->bounds());
  // Editing was refused to the entry's bar but has moved to the search's own bar, so the user can
  // type at once.
  EXPECT_TRUE(search->searchBarMusic->isEditing());
  advance(0.3);
  EXPECT_EQ(search->view()->alpha(), 1);

  search->searchBarCancelButtonClicked(*search->searchBarMusic);
  // Gives the closing fade time to end. Afterwards the view has no superview and the controller no
  // parent, yet the screen still owns the controller, which the pointer comparison below depends
  // on.
  advance(0.31);
  EXPECT_EQ(search->view()->superview(), nullptr);
  EXPECT_EQ(search->parentViewController(), nullptr);
  EXPECT_FALSE(entry->searchBar->becomeFirstResponder());  // made once, shown again
  EXPECT_EQ(screen->musicSearchViewController, search);

  // The categories move one place along: item 1 is the first category.
  screen->didSelectItemAtIndexPath(*screen->categoryCollectionView, ui::IndexPath::forItem(1, 1));
  idle();
  ASSERT_TRUE(screen->listViewController());
  EXPECT_EQ(screen->listViewController()->categoryName, "Happy Songs");
}

// The songs of a music folder, by title: readable, cloud-only, protected (CENC), unreadable.
std::vector<musiclibrary::MediaItemPtr> songs(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(
      testsupport::fixture("screen-song.mp3", {"-f", "lavfi", "-i", "sine=f=440:d=1", "-metadata", "title=A readable"}),
      folder / "a.mp3");
  fs::copy_file(
      testsupport::fixture("screen-locked.m4a",
                           {"-f", "lavfi", "-i", "sine=f=440:d=1", "-metadata", "title=B protected", "-c:a", "aac",
                            "-encryption_scheme", "cenc-aes-ctr", "-encryption_key", "00112233445566778899aabbccddeeff",
                            "-encryption_kid", "00112233445566778899aabbccddeeff", "-f", "mov"}),
      folder / "b.m4a");
  // A copy of a.mp3 has the same title, "A readable", so it sorts beside a.mp3 and ahead of "B
  // protected". The cases rely on the resulting indices: 0 is a.mp3, 1 is c.mp3, 2 is b.m4a and 3
  // is d.mp3.
  fs::copy_file(folder / "a.mp3", folder / "c.mp3");
  // This file alone makes c.mp3 cloud-only, since its audio is the same as that of a.mp3. The
  // temporary stream closes at the end of the statement, so the text is on disk before the scan.
  std::ofstream(folder / "library.json") << R"({"cloudItems": ["c.mp3"]})";
  std::ofstream(folder / "d.mp3") << "not audio";
  auto items = musiclibrary::MediaLibrary::scan(folder.string());
  // A failed scan becomes an empty list, which the caller's size check turns into a test failure
  // before any index is used.
  return items ? *items : std::vector<musiclibrary::MediaItemPtr>{};
}

TEST_F(MusicScreen, MyMusic) {
  auto items = songs(home.path() / "Music");
  ASSERT_EQ(items.size(), 4u);
  const std::string drm =
      "The song you selected cannot be used since it is protected by DRM(Digital Rights Management). You have to "
      "purchase this track from Apple Music to add this track on Sonvelle app.";
  const std::string cloud =
      "This audio file is in iCloud and not on your device. Please download it using the music app and then it can be "
      "used.";
  // One row describes a whole "My Music" attempt, from access to the final state of the screen.
  struct Case {
    const char* what;
    AuthorizationStatus status;
    std::optional<AuthorizationStatus> answer;  // what a request answers
    // Decides whether the test completes the presentation. False covers both a picker that is not
    // requested and one that is requested but does not appear.
    bool pickerComesUp;
    int pick;  // item to pick, -1 none
    // An empty title means that no alert may be showing. An empty message means only that the text
    // is not compared.
    std::string alertTitle, alertMessage;
    std::vector<std::string> calls;
    bool screenStays;
  };
  const std::vector<Case> cases = {
      {"denied", AuthorizationStatus::Denied, {}, false, -1, "Permission Denied", "", {}, true},
      {"asked and refused",
       AuthorizationStatus::NotDetermined,
       AuthorizationStatus::Denied,
       false,
       -1,
       "Permission Denied",
       "",
       {},
       true},
      {"asked and granted, picker up",
       AuthorizationStatus::NotDetermined,
       AuthorizationStatus::Authorized,
       true,
       -1,
       "",
       "",
       {},
       true},
      {"a readable song", AuthorizationStatus::Authorized, {}, true, 0, "", "", {"library a.mp3"}, false},
      {"protected", AuthorizationStatus::Authorized, {}, true, 2, "Could not add Audio!", drm, {}, true},
      {"cloud", AuthorizationStatus::Authorized, {}, true, 1, "Could not add Audio!", cloud, {}, true},
      {"unreadable",
       AuthorizationStatus::Authorized,
       {},
       true,
       3,
       "Could not add Audio!",
       "Not supported audio format.",
       {},
       true},
      {"picker never comes up",
       AuthorizationStatus::Authorized,
       {},
       false,
       -1,
       "Could not open My Music!",
       "Music app is not installed",
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so access state, recorded calls and the presentation count are
    // cleared each time. Otherwise a request hook or count from the previous row could decide this
    // one.
    musiclibrary::Authorization::resetForTesting();
    musiclibrary::Authorization::setStatus(c.status);
    if (c.answer) musiclibrary::Authorization::setRequestHook([a = *c.answer] { return a; });
    delegate->calls.clear();
    presenter->presentations = 0;
    open();
    // Item 1 of section 0 is "My Music"; item 0 is "Record".
    screen->didSelectItemAtIndexPath(*screen->categoryCollectionView, ui::IndexPath::forItem(1, 0));
    core::Clock::current().runUntilIdle();  // the access answer comes from a worker
    bool asked = presenter->presentations == 1;
    if (c.pickerComesUp) {
      ASSERT_TRUE(asked);
      // Tells the screen that the picker is up, which must clear its opening mark. The last row
      // skips this step, so the wait below ends in the watchdog's alert.
      presenter->finishPresenting();
      idle();
      EXPECT_FALSE(screen->isPickerOpening);
    }
    // Runs for each row, not just the failing one: where the picker did come up, it also proves
    // that the 4 s watchdog stays quiet.
    advance(4.5);  // past the watchdog
    std::shared_ptr<ui::AlertController> alert;
    if (c.pick >= 0) {
      auto picker = presenter->lastPicker;
      // Calls the delegate method directly with a single item. The result is looked for on the
      // picker, because a refused song leaves the picker open with the alert above it.
      screen->mediaPickerDidPickMediaItems(*picker, {items[static_cast<size_t>(c.pick)]});
      advance(1);
      alert = alertOn(*picker);
    } else {
      // Without a pick, the alert may have been presented by the navigation controller or by the
      // screen itself, so both are tried.
      alert = alertOn(*nav);
      if (!alert) alert = alertOn(*screen);
    }
    EXPECT_EQ(alert ? alert->title() : "", c.alertTitle);
    if (!c.alertMessage.empty() && alert) EXPECT_EQ(alert->message(), c.alertMessage);
    EXPECT_EQ(delegate->calls, c.calls);
    // Compares two booleans. Only the readable song closes the screen; after a refusal or an alert
    // it has to remain.
    EXPECT_EQ(host->presentedViewController() == nav, c.screenStays);
    EXPECT_FALSE(screen->tempView);
    // Clears the host for the next open(). The readable song has already closed the screen, hence
    // the check.
    if (host->presentedViewController()) host->dismissViewController(false);
    idle();
  }
}

// Layout per device. Only a notch phone moves the collection and the top bar: both start 20
// points above the safe top, so the bar's buttons and the first tiles clear the notch, and the
// collection ends at the safe bottom, above the home indicator; elsewhere they keep the interface
// file's frames. Tiles are w x w*24/29 (the fixed ones half as high), and the top bar fades in
// only past 31 points of scrolling on phones, 39 on pads, and out again at rest.
TEST_F(MusicScreen, LayoutOnPlainAndNotchPhonesAndPads) {
  // For the notch phone, the safe top of 44 less 20 puts both frames at y = 24, and the cancel
  // button, 20 points down inside the bar, lands at 44. The collection is 754 high, so it ends at
  // 24 + 754 = 778. On the plain phone and the pad the frames start at 0 and the button sits at
  // 20.
  struct Case {
    ui::DeviceProfile profile;
    core::Rect collection, topBar;
    double cancelTop;
    bool statusStrip;
    double tileWidth, recordX, fadeAfter;
  };
  const std::vector<Case> cases = {
      {ui::DeviceProfile::phone(), core::Rect::make(0, 0, 375, 667), core::Rect::make(0, 0, 375, 64), 20, false,
       (375 - 42) / 2.0, 14, 31},
      {ui::DeviceProfile::notchPhone(), core::Rect::make(0, 24, 375, 754), core::Rect::make(0, 24, 375, 64), 44, true,
       (375 - 42) / 2.0, 14, 31},
      {ui::DeviceProfile::pad(), core::Rect::make(0, 0, 1024, 1366), core::Rect::make(0, 0, 1024, 64), 20, false,
       (1024 - 20) / 2.0, 0, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile.name);
    useProfile(c.profile);
    open();
    auto& collection = *screen->categoryCollectionView;
    EXPECT_EQ(collection.frame(), c.collection);
    EXPECT_EQ(screen->viewTopBar->frame(), c.topBar);
    EXPECT_EQ(topInWindow(*screen->btnCancel), c.cancelTop);
    EXPECT_EQ(screen->btnCancel->frame().maxX(), c.topBar.width() - 4);
    EXPECT_EQ(screen->viewTopStatusBarArea->isHidden(), !c.statusStrip);
    // The pin holds through later passes, and the message follows the collection down.
    screen->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(collection.frame(), c.collection);
    // The message must clear the top bar with its 20 point offset: below 84 on the plain phone and
    // pad, and below 24 + 84 = 108 on the notch phone.
    EXPECT_GT(screen->viewMsg->frame().minY(), c.collection.minY() + 20 + 64);

    auto tile = collection.cellForItemAtIndexPath(ui::IndexPath::forItem(0, 1));
    auto record = collection.cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0));
    ASSERT_TRUE(tile && record);
    // On the pad a tile is (1024 - 20) / 2 = 502 wide and about 415.4 high, so the record tile is
    // about 207.7 high.
    EXPECT_EQ(tile->frame().size, (core::Size{c.tileWidth, c.tileWidth * 24 / 29}));
    EXPECT_EQ(record->frame().size, (core::Size{c.tileWidth, c.tileWidth * 24 / 29 / 2}));
    EXPECT_EQ(record->frame().minX(), c.recordX);

    // The three offsets run in sequence on one collection. On a phone, 31 leaves the bar hidden,
    // 32 shows it, and -20, an overscroll at the top, must hide it again. Half a second lets each
    // fade finish before alpha is read.
    for (auto [offset, alpha] : {std::pair{c.fadeAfter, 0.0}, {c.fadeAfter + 1, 1.0}, {-20.0, 0.0}}) {
      SCOPED_TRACE(offset);
      collection.setContentOffset({0, offset}, false);
      advance(0.5);
      EXPECT_EQ(screen->viewTopBar->alpha(), alpha);
    }
    // Has to happen before useProfile() replaces the host for the next device.
    host->dismissViewController(false);
    idle();
  }
}

// The screen at rest and scrolled (top bar shown) on a plain and a notch phone, to look at, with
// the built bundle's colours and the images of the fixed tiles, the top bar and the cover
// placeholder.
TEST_F(MusicScreen, Snapshot) {
  const fs::path built = fs::path(previousBundle) / "sonvelle";
  std::error_code ec, copyError;  // without a built bundle the defaults draw
  fs::create_directories(bundle.path() / "sonvelle/images");
  // The error code overload keeps a missing file from throwing, so the test still runs without the
  // built colours.
  fs::copy_file(built / "colors.json", bundle.path() / "sonvelle/colors.json", copyError);
  // A folder that cannot be opened sets ec, and the loop then ends before its first step. The
  // images are copied before open(), so they are in place when the screen loads them.
  for (fs::directory_iterator it(built / "images", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("Record") || name.starts_with("my_music") || name.starts_with("loader"))
      fs::copy_file(it->path(), bundle.path() / "sonvelle/images" / name, copyError);
  }
  core::Value root = core::Value::dictionary();
  root["Tracks"].push_back(category("Chill", 2));
  root["Tracks"].push_back(category("Energetic", 4));
  for (const auto& profile : {ui::DeviceProfile::phone(), ui::DeviceProfile::notchPhone()}) {
    useProfile(profile);
    open(true);
    // Pushed after opening, so the pictures show the state following a catalogue update, with
    // three categories and no message.
    source->push(root);
    advance(0.3);
    std::string stem = std::string(SONVELLE_BINARY_DIR) + "/music-screen-" + profile.name;
    window->snapshotImage(true, 1)->writePNG(stem + ".png");
    // 60 is well past the phones' limit of 31, so the second picture includes the top bar.
    screen->categoryCollectionView->setContentOffset({0, 60}, false);
    advance(0.5);
    EXPECT_EQ(screen->viewTopBar->alpha(), 1);
    window->snapshotImage(true, 1)->writePNG(stem + "-scrolled.png");
    host->dismissViewController(false);
    idle();
  }
}

}  // namespace
}  // namespace sonvelle

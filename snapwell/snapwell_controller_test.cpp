/*
 * Drives the picker screen from outside, with injected taps on a real window, and checks what the
 * client, the event tracker, the photo library and the views show afterwards. The fixture builds a
 * picker around a recording client and tracker, and two derived fixtures add a loopback cloud
 * server and a table of camera cases. Time comes from a virtual clock that the tests advance,
 * while library work ends on worker threads, so a test either drains the clock with idle() or
 * polls with waitFor(). Permissions, the shared camera and the network monitor are process-wide,
 * so they are set before the picker is shown and reset in TearDown.
 */
#include "snapwell/snapwell_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/media/camera_authorization.h"
#include "platform/media/fake_camera.h"
#include "platform/photos/authorization.h"
#include "platform/photos/cloud_source.h"
#include "platform/ui/alert.h"
#include "platform/ui/touch_injection.h"
#include "platform/ui/window.h"
#include "platform/sys/url_opener.h"
#include "platform/ui/progress_hud.h"
#include "snapwell/camera_presenter.h"
#include "snapwell/collection_view_cell.h"
#include "testsupport/media_fixtures.h"
#include "snapwell/picker_screen_fixture.h"
#include "testsupport/photo_library.h"
#include "testsupport/test_server.h"

namespace snapwell {
namespace {

using Log = std::vector<std::string>;

// A client that implements every operation and notes each message it gets.
struct RecordingClient : SnapwellControllerDelegate {
  // Each hand-over is kept as its own entry, so a test can tell one delivery of three items from
  // three deliveries.
  void mediaPickerDidFinishPickingMediaWithInfo(SnapwellController&, const std::vector<MediaPtr>& media) override {
    log.push_back("didFinishPicking");
    handed.push_back(media);
  }
  long maxSelectedMedia() override {
    log.push_back("maxSelectedMedia");
    return limit;
  }
  core::Size selectedImageSize() override {
    log.push_back("selectedImageSize");
    return {320, 240};
  }
  // The count is the number of items picked before this one, so the first question is logged as
  // "shouldSelect 0".
  std::optional<bool> mediaPickerShouldSelectMediaItem(SnapwellController&, long count) override {
    log.push_back("shouldSelect " + std::to_string(count));
    return allow;
  }
  void mediaPickerWillStartLoading() override { log.push_back("willStartLoading"); }
  void mediaPickerDidEndLoading() override { log.push_back("didEndLoading"); }
  // Returning true tells the picker that the client took care of the dismissal. Nothing is
  // dismissed here, so the picker stays on screen for further checks.
  bool dismissMediaPicker(SnapwellController&) override {
    log.push_back("dismiss");
    return true;
  }
  std::optional<bool> shouldHideCancelBtn() override {
    log.push_back("shouldHideCancelBtn");
    return false;
  }

  // Read when the picker builds its pager, so a test sets it before show(). Zero allows no pick
  // and a negative value means no limit.
  long limit = 3;
  bool allow = true;
  Log log;
  std::vector<std::vector<MediaPtr>> handed;
};

// Only the required operations.
struct PlainClient : SnapwellControllerDelegate {
  void mediaPickerDidFinishPickingMediaWithInfo(SnapwellController&, const std::vector<MediaPtr>&) override {}
  // Well above the single pick made in its test, so the limit and the fetch it would start stay
  // out of the way.
  long maxSelectedMedia() override { return 5; }
  core::Size selectedImageSize() override { return {100, 100}; }
};

// Puts the picker's events into one list in the order they arrive, which lets a test compare the
// whole sequence at once.
struct RecordingTracker : SnapwellEventTrackerDelegate {
  void pickeriCloudMediaUsed() override { events.push_back("iCloud"); }
  void pickerBackPressed() override { events.push_back("back"); }
  void pickerCameraPressed() override { events.push_back("camera"); }
  void pickerAssetSelected() override { events.push_back("asset"); }
  void pickerAlbumSelected() override { events.push_back("album"); }
  void pickerCameraUsed() override { cameraUsed("cameraUsed"); }
  void pickerFrontCameraUsed() override { cameraUsed("frontCameraUsed"); }
  // Both camera events come through here. The hook runs inside the picker's own call, after the
  // event is logged, so it sees the screen and the library exactly as they are at that moment.
  void cameraUsed(const std::string& event) {
    events.push_back(event);
    if (onCameraUsed) onCameraUsed();
  }
  std::function<void()> onCameraUsed;  // looks at the screen when the capture comes back
  Log events;
};

// Holds one picker in an application window, together with the helpers that tap it and wait for
// it. A test imports its media and sets limits and permissions first, then calls show().
class PickerTest : public PickerScreenFixture {
protected:
  // The base set-up comes first, then the camera state is reset before it is set, so nothing from
  // an earlier test decides this one. A test that needs another permission changes it afterwards,
  // before pressing the camera button.
  void SetUp() override {
    PickerScreenFixture::SetUp();
    media::CameraAuthorization::resetForTesting();
    media::CameraAuthorization::setStatus(media::CameraAuthorizationStatus::Authorized);
    media::CameraCaptureProvider::setShared(camera);
  }
  // Pending work is drained first, while the picker and its window still exist. The window is then
  // released from both of its owners, the application delegate and the fixture, before the picker
  // and the application state go.
  void TearDown() override {
    core::Clock::current().runUntilIdle();
    CameraPresenter::resetForTesting();
    media::CameraCaptureProvider::setShared(nullptr);
    media::CameraAuthorization::resetForTesting();
    ui::Application::shared().setDelegate(nullptr);
    appDelegate->window.reset();
    window.reset();
    picker.reset();
    ui::Application::shared().resetForTesting();
    PhotoLibraryFixture::TearDown();
  }
  // Small pictures on purpose: the new-project road imports them too.
  void importPhotos(int count) {
    // The number passed to the import rises with i and the grid shows the newest first, so the two
    // orders are opposite: after importPhotos(3), item 0 is ids[2] and item 2 is ids[0].
    for (int i = 0; i < count; ++i)
      ids.push_back(importFile(testsupport::jpegWithOrientation("picker.jpg", 40, 30, 1), 100 + i)->localIdentifier);
  }
  // Builds a new picker and window on each call, so a test may call it in a loop. It returns once
  // the virtual clock is idle, which is enough when photo access is already settled. A request for
  // access may still be open, and then the test must wait for its answer.
  void show(std::shared_ptr<SnapwellControllerDelegate> delegate, long type = 0) {
    picker = SnapwellController::mediaPickerController(type, delegate);
    ASSERT_TRUE(picker);
    picker->setEventTracker(tracker);
    makeAppWindow();
    window->setRootViewController(picker);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    core::Clock::current().runUntilIdle();
  }
  // The application's window is where the picker looks for a notch.
  void makeAppWindow() {
    // The fixture and the application delegate share this window. The fixture needs it to inject
    // touches, the delegate to let the picker find it.
    window = std::make_shared<ui::Window>();
    appDelegate->window = window;
    ui::Application::shared().setDelegate(appDelegate);
  }
  std::shared_ptr<MediaCollectionViewController> page() { return picker->getCurrentCollectionViewController(); }
  // Grid items are newest first.
  void tapItem(int item) {
    // Layout runs first because a cell exists only once the grid has placed it. The centre of the
    // cell is then converted to window coordinates, so the tap travels the same road as a finger
    // and reaches whatever view is on top. An item scrolled out of sight has no cell and fails the
    // assertion.
    auto grid = page()->collectionView();
    grid->layoutIfNeeded();
    auto cell = grid->cellForItemAtIndexPath({0, item});
    ASSERT_TRUE(cell) << "no cell " << item;
    ui::TouchInjector(*window).tap(grid->convertPointToView(cell->frame().center(), nullptr));
    // A hundredth of a second lets the tap take effect but leaves animations in flight. The banner
    // test counts on this small step in its timings.
    core::Clock::current().advance(0.01);
  }
  void tapView(const std::shared_ptr<ui::View>& view) {
    ui::TouchInjector(*window).tap(view->convertPointToView(view->bounds().center(), nullptr));
    core::Clock::current().advance(0.01);
  }
  // Gives false for an unmarked cell and also for an item without a cell, so a negative check says
  // something only while the item is visible.
  bool marked(int item) {
    auto cell =
        std::static_pointer_cast<CollectionViewCell>(page()->collectionView()->cellForItemAtIndexPath({0, item}));
    return cell && !cell->imgViewOverLay->isHidden();
  }
  // Library work (fetch results, change reports, downloads) ends on worker threads; the main
  // queue and the virtual clock run meanwhile.
  template <class Done>
  bool waitFor(Done done) {
    // The deadline is real time because worker threads run in real time. The virtual clock moves
    // 0.05 s per pass and may get far ahead, so anything timed, such as the banner, can have ended
    // by the time this returns. On a timeout it gives false, and callers wrap it in ASSERT_TRUE to
    // stop there.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      core::Clock::current().advance(0.05);  // animations (an alert's closing) move on too
      std::this_thread::yield();
    }
    return true;
  }
  // Drains what is scheduled on the virtual clock. Results still being prepared on a worker thread
  // need waitFor() with a condition of their own.
  static void idle() { core::Clock::current().runUntilIdle(); }
  double doneAlpha() { return picker->viewbtnImportContainer->alpha(); }

  // The capture screen over the picker, once it is up.
  std::shared_ptr<media::ImagePickerController> cameraScreen() {
    // Gives null when nothing is presented and also when something else is, such as the permission
    // alert.
    return std::dynamic_pointer_cast<media::ImagePickerController>(picker->presentedViewController());
  }
  // Up and filming: its presentation has ended and it opened a camera.
  bool cameraShown() {
    auto screen = cameraScreen();
    // Both conditions are needed: a press on the record button makes sense only after the
    // presentation has ended and the camera has been opened.
    return screen && screen->appearanceState() == ui::AppearanceState::Appeared && !camera->calls().empty();
  }

  // Identifiers in the order of import, so the newest photo is at the back.
  std::vector<std::string> ids;
  // Its yield says what the next capture will be: kind, length, lens and whether the movie can be
  // read.
  std::shared_ptr<media::FakeCameraProvider> camera = std::make_shared<media::FakeCameraProvider>();
  std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
  std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
  std::shared_ptr<SnapwellController> picker;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::ApplicationDelegate> appDelegate = std::make_shared<ui::ApplicationDelegate>();
};

// With access already granted the pager is built at once, so the limit and the image size are
// asked before the Cancel button. The comparison covers the whole log, so an extra or repeated
// question fails too.
TEST_F(PickerTest, ClientMessagesWhenAccessIsGranted) {
  importPhotos(1);
  show(client);
  EXPECT_EQ(client->log,
            (Log{"willStartLoading", "didEndLoading", "maxSelectedMedia", "selectedImageSize", "shouldHideCancelBtn"}));
  EXPECT_TRUE(picker->viewAccessContainer->isHidden());
  EXPECT_EQ(picker->slideBarView->items().size(), static_cast<size_t>(picker->photoManager->getAlbumCount()));
  EXPECT_EQ(page()->collectionView()->numberOfItemsInSection(0), 1);
}

// The answer arrives after the screen has set itself up. The Cancel question therefore moves ahead
// of the limit and the image size, the reverse of the granted case.
TEST_F(PickerTest, ClientMessagesWhenAccessIsFirstAsked) {
  importPhotos(1);
  photos::Authorization::setStatus(photos::AuthorizationStatus::NotDetermined);
  photos::Authorization::setRequestHook([] { return photos::AuthorizationStatus::Authorized; });
  show(client);
  // Five messages are the full sequence. Waiting for the count and comparing afterwards shows the
  // actual log when the order is wrong.
  ASSERT_TRUE(waitFor([&] { return client->log.size() >= 5; }));
  EXPECT_EQ(client->log,
            (Log{"willStartLoading", "didEndLoading", "shouldHideCancelBtn", "maxSelectedMedia", "selectedImageSize"}));
  EXPECT_TRUE(page());
}

// The limit and image size belong to building the pager. Without access neither is asked, and
// there is no current page to return.
TEST_F(PickerTest, DeniedAccessShowsThePanelAndBuildsNoPager) {
  photos::Authorization::setStatus(photos::AuthorizationStatus::Denied);
  show(client);
  EXPECT_FALSE(picker->viewAccessContainer->isHidden());
  EXPECT_EQ(picker->lblAllowAccess1->text(), "This app cannot access your videos");
  EXPECT_FALSE(page());
  EXPECT_EQ(client->log, (Log{"willStartLoading", "didEndLoading", "shouldHideCancelBtn"}));
}

// With a limit of 1 the first pick reaches it and starts the fetch without a press of Done. After
// the hand-over the picks and marks are cleared and Done takes touches again, so the picker is
// ready for another round.
TEST_F(PickerTest, LimitOneHandsOverTheFirstTappedItem) {
  importPhotos(2);
  client->limit = 1;
  show(client);
  tapItem(0);
  ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
  ASSERT_EQ(client->handed[0].size(), 1u);
  EXPECT_EQ(client->handed[0][0]->getMediaIdentifier(), ids[1]) << "newest first";
  EXPECT_TRUE(client->handed[0][0]->getMediaImage());
  idle();
  EXPECT_EQ(picker->pickedCount(), 0u);
  EXPECT_TRUE(picker->photoManager->dictSelection.empty());
  EXPECT_TRUE(picker->addView->isUserInteractionEnabled());
  EXPECT_TRUE(picker->viewProgress->isHidden()) << "local photos never show the overlay";
}

TEST_F(PickerTest, ReachingTheLimitWarnsWithTheBannerAndASecondWarningRestartsItsWait) {
  importPhotos(4);
  client->limit = 3;
  show(client);
  auto& banner = *picker->viewPhotoLimitationWarning;
  EXPECT_EQ(banner.lblLimitationWarning->text(), "3 items at a time.");
  for (int i = 0; i < 3; ++i) tapItem(i);
  EXPECT_EQ(picker->pickedCount(), 3u);
  // Three picks reach the limit and start the fetch; the fourth comes after the hand-over.
  ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
  EXPECT_EQ(client->handed[0].size(), 3u);

  // The hand-over emptied the selection, so these two taps count from zero and stay below the
  // limit of 3.
  for (int i = 0; i < 2; ++i) tapItem(i);
  // With the limit left at 3, the next tap would reach it and start a fetch. Lowering it to the
  // two items already picked makes that tap one too many, which is what brings up the banner.
  picker->iImageLimit = 2;  // the next pick is past the limit without starting a fetch
  const double start = core::Clock::current().now();
  tapItem(3);
  EXPECT_FALSE(marked(3));
  EXPECT_EQ(picker->pickedCount(), 2u);
  EXPECT_FALSE(banner.isHidden());
  // Moves the clock to t seconds after the first warning and returns the banner's top edge. The
  // presentation position is the centre as currently animated, so half the height is taken off: 0
  // is fully in view and a negative value is partly above the screen. Calls must go forward in
  // time.
  auto topAt = [&](double t) {
    core::Clock::current().advance(start + t - core::Clock::current().now());
    return banner.layer()->presentationPosition().y - banner.bounds().size.height / 2;
  };
  EXPECT_LT(topAt(0.25), 0);
  EXPECT_EQ(topAt(0.55), 0);
  // The checks fit a slide of half a second and a wait of 2 s. The first warning alone would leave
  // at 0.5 + 2 = 2.5, and so be moving at 2.6. The second starts at about 0.55 and leaves near
  // 3.05, so the banner is still in place at 3.0, on its way at 3.3 and gone by 3.7.
  tapItem(3);  // at 0.56: slides in again and waits 2 s from the end of that slide
  EXPECT_EQ(topAt(2.6), 0) << "the first timer must not pull the banner out";
  EXPECT_EQ(topAt(3.0), 0);
  EXPECT_LT(topAt(3.3), 0);
  topAt(3.7);
  EXPECT_TRUE(banner.isHidden());
}

// One row of the limit test: the client's limit, the number of taps, and how many picks and
// whether a warning must follow.
struct LimitCase {
  long limit;
  int taps;
  size_t picked;
  bool warned;
};

// With limit 0 the very first tap is refused with a warning. With -1 all three taps are picked
// without one, and since there is no limit to reach, the fetch waits for Done.
TEST_F(PickerTest, LimitsZeroAndNegative) {
  importPhotos(3);
  for (LimitCase c : {LimitCase{0, 1, 0, true}, LimitCase{-1, 3, 3, false}}) {
    SCOPED_TRACE(c.limit);
    client->limit = c.limit;
    show(client);
    for (int i = 0; i < c.taps; ++i) tapItem(i);
    EXPECT_EQ(picker->pickedCount(), c.picked);
    EXPECT_EQ(!picker->viewPhotoLimitationWarning->isHidden(), c.warned);
    EXPECT_TRUE(client->handed.empty()) << "no limit reached starts no fetch";
    // Hidden by hand so that the check after the camera button sees a new warning and not the one
    // left from the taps.
    picker->viewPhotoLimitationWarning->setHidden(true);
    tapView(picker->btnCamera);
    EXPECT_EQ(!picker->viewPhotoLimitationWarning->isHidden(), c.warned) << "the camera obeys the limit";
    if (!c.warned) {
      ASSERT_TRUE(waitFor([&] { return cameraShown(); })) << "no limit: the camera opens";
      cameraScreen()->cancelPressed();
      ASSERT_TRUE(waitFor([&] { return !picker->presentedViewController(); }));
    }
    // The picks must have survived the trip to the camera, as Done now hands over all three.
    if (c.limit < 0) {
      idle();
      tapView(picker->addView);
      ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
      EXPECT_EQ(client->handed[0].size(), 3u);
    }
    // The next round shows a new picker but keeps the same client, so its deliveries are cleared
    // once pending work has ended.
    idle();
    client->handed.clear();
  }
}

// The tracker hears of the tap even though the client refuses it, but no mark, pick or Done button
// follows. The second half repeats the same tap with permission, which shows that the refusal left
// nothing behind.
TEST_F(PickerTest, AVetoLeavesTheCellUnmarkedAndDoneUnchanged) {
  importPhotos(2);
  client->allow = false;
  show(client);
  tapItem(0);
  idle();
  EXPECT_FALSE(marked(0));
  EXPECT_EQ(picker->pickedCount(), 0u);
  EXPECT_EQ(doneAlpha(), 0);
  EXPECT_EQ(client->log.back(), "shouldSelect 0");
  EXPECT_EQ(tracker->events, Log{"asset"});

  client->allow = true;
  tapItem(0);
  idle();
  EXPECT_TRUE(marked(0));
  EXPECT_EQ(doneAlpha(), 1);
}

// Selecting the whole page does not go through the limit: three items are picked with a limit of
// 1, and neither the banner nor a fetch follows. The same button then clears the picks, and its
// title tells which of the two it will do next.
TEST_F(PickerTest, SelectAllPassesTheLimitWithoutWarningAndKeepsPickingOrder) {
  importPhotos(3);
  client->limit = 1;
  show(client);
  tapView(picker->btnSelectAll);
  idle();
  EXPECT_EQ(picker->pickedCount(), 3u);
  EXPECT_TRUE(picker->viewPhotoLimitationWarning->isHidden());
  EXPECT_EQ(picker->btnSelectAll->currentTitle(), "Deselect All");
  EXPECT_TRUE(client->handed.empty());
  // The values come in picking order, and the page is walked from its first item, so the newest
  // photo is at the front.
  auto values = picker->dicPickedModel.values();
  EXPECT_EQ(values.front()->getMediaIdentifier(), ids[2]) << "the first item of the page comes first";
  tapView(picker->btnSelectAll);
  idle();
  EXPECT_EQ(picker->pickedCount(), 0u);
  EXPECT_EQ(picker->btnSelectAll->currentTitle(), "Select All");
}

// Without the optional operations Cancel is visible, picks are allowed and the picker closes
// itself. It needs a host to be dismissed from, so it is presented over one here instead of being
// made the window's root by show().
TEST_F(PickerTest, ClientWithoutOptionalOperations) {
  importPhotos(1);
  auto plain = std::make_shared<PlainClient>();
  auto host = std::make_shared<ui::ViewController>();
  makeAppWindow();
  window->setRootViewController(host);
  window->makeKeyAndVisible();
  picker = SnapwellController::mediaPickerController(0, plain);
  picker->setEventTracker(tracker);
  host->presentViewController(picker, false);
  idle();
  EXPECT_FALSE(picker->btnCancel->isHidden());
  tapItem(0);
  EXPECT_EQ(picker->pickedCount(), 1u) << "every pick is allowed";
  tapView(picker->btnCancel);
  core::Clock::current().advance(1);  // the animated dismissal
  EXPECT_EQ(tracker->events, (Log{"asset", "back"}));
  EXPECT_FALSE(host->presentedViewController()) << "the picker dismisses itself";
}

TEST_F(PickerTest, CancelGoesToTheClientAfterTheEvent) {
  importPhotos(1);
  show(client);
  // show() has already filled the client's log with the start-up questions, so the check looks at
  // its last entry only.
  tapView(picker->btnCancel);
  EXPECT_EQ(tracker->events, Log{"back"});
  EXPECT_EQ(client->log.back(), "dismiss");
}

TEST_F(PickerTest, DeletingPickedAssetsDropsThemAndHidesDoneAtZero) {
  importPhotos(3);
  show(client);
  tapItem(0);
  tapItem(1);
  idle();
  ASSERT_EQ(picker->pickedCount(), 2u);
  // Round 0 deletes ids[2] and leaves one pick, round 1 deletes ids[1] and leaves none. The photo
  // that was not picked stays, hence the single item in the grid at the end.
  for (int round = 0; round < 2; ++round) {
    std::string gone = ids[2 - round];  // the newest first
    ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) { r.deleteAssets({gone}); }));
    // The change report comes back from a worker thread after the library call has returned, so
    // the count is polled.
    ASSERT_TRUE(waitFor([&] { return picker->pickedCount() == static_cast<size_t>(1 - round); }));
    EXPECT_FALSE(picker->photoManager->dictSelection[gone]);
  }
  idle();
  EXPECT_EQ(doneAlpha(), 0);
  EXPECT_EQ(page()->collectionView()->numberOfItemsInSection(0), 1);
}

// Item 0 is ids[1] when it is tapped. The reload brings in a third asset and may shift positions,
// so the mark is checked by identifier and not by index.
TEST_F(PickerTest, AnAssetAddedToTheVisibleAlbumShowsOnItsPage) {
  importPhotos(2);
  show(client);
  tapItem(0);
  importPhotos(1);
  ASSERT_TRUE(waitFor([&] { return page()->collectionView()->numberOfItemsInSection(0) == 3; }));
  idle();
  EXPECT_EQ(picker->pickedCount(), 1u);
  EXPECT_TRUE(picker->photoManager->dictSelection[ids[1]]) << "marks survive the reload";
}

// The album on screen is deleted elsewhere: the picker falls back to the first album.
TEST_F(PickerTest, AVanishedVisibleAlbumGivesWayToTheFirst) {
  importPhotos(2);
  photos::ObjectPlaceholder trip;
  // The album is created and filled in a single change. Its placeholder already has the identifier
  // that the second call needs and that the deletion below uses.
  ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
    trip = r.creationRequestForAssetCollectionWithTitle("Trip");
    r.addAssets(trip.localIdentifier, {ids[0]});
  }));
  show(client);
  long index = picker->photoManager->findAlbumIndexByName("Trip");
  ASSERT_GE(index, 0);
  picker->slideBarView->items()[static_cast<size_t>(index)]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  idle();
  ASSERT_EQ(page()->albumModel->getAlbumName(), "Trip");
  ASSERT_TRUE(library->performChangesAndWait(
      [&](photos::ChangeRequest& r) { r.deleteAssetCollections({trip.localIdentifier}); }));
  // First the album list must have dropped the album, then idle() lets the screen change its page.
  // Deleting an album leaves its assets, so the first album still has both photos.
  ASSERT_TRUE(waitFor([&] { return picker->photoManager->findAlbumIndexByName("Trip") < 0; }));
  idle();
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->albumModel->getAlbumName(), picker->photoManager->getAlbumModelAtIndex(0)->getAlbumName());
  EXPECT_EQ(page()->collectionView()->numberOfItemsInSection(0), 2);
}

// The minimum is the status area plus the button row: 20 + 44 = 64 without a notch and 44 + 44 =
// 88 with one. Both bars shrink by 60 points, from 124 and from 148.
TEST_F(PickerTest, TopBarCollapsesToItsMinimum) {
  struct Case {
    ui::DeviceProfile profile;
    double start, minimum;
  } cases[] = {{ui::DeviceProfile::phone(), 124, 64}, {ui::DeviceProfile::notchPhone(), 148, 88}};
  for (const auto& c : cases) {
    ui::Device::current().setProfile(c.profile);
    importPhotos(1);
    show(client);
    EXPECT_EQ(picker->topBarOriginalHeight, c.start);
    EXPECT_EQ(picker->viewTopBar->frame().size.height, c.start);
    auto grid = page()->collectionView();
    EXPECT_EQ(grid->contentInset().top, c.start);
    grid->setContentOffset({-10, 200});
    EXPECT_EQ(picker->viewTopBar->frame().size.height, c.minimum);
    // The grid's inset equals the full bar height, so an offset of minus that height is its
    // resting position at the top, where the bar must be whole again.
    grid->setContentOffset({-10, -c.start});
    EXPECT_EQ(picker->viewTopBar->frame().size.height, c.start);
  }
}

// Looked at by people: the phone and the notch profile with one item picked.
TEST_F(PickerTest, Snapshots) {
  // The pictures are written out and not compared, so the test fails only when one cannot be made
  // or saved. PICKER_SNAPSHOT_DIR has to be defined by the build.
  importPhotos(5);
  for (auto [profile, name] :
       {std::pair{ui::DeviceProfile::phone(), "phone"}, std::pair{ui::DeviceProfile::notchPhone(), "notch"}}) {
    ui::Device::current().setProfile(profile);
    show(client);
    tapItem(1);
    page()->imageManager()->waitUntilCached();
    // The cells are asked for again once the images are cached. The wait then makes sure that the
    // first cell has its picture before the snapshot is taken.
    page()->collectionView()->reloadData();
    ASSERT_TRUE(waitFor([&] {
      auto cell =
          std::static_pointer_cast<CollectionViewCell>(page()->collectionView()->cellForItemAtIndexPath({0, 0}));
      return cell && cell->imgViewImagIcon->image();
    }));
    core::Clock::current().advance(1);
    window->layoutIfNeeded();
    auto image = window->snapshotImage(true, 2);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->writePNG(std::string(PICKER_SNAPSHOT_DIR) + "/picker-" + name + ".png"));
  }
}

// Walks through the real library: cloud originals from the loopback server, network state from
// a fake monitor, the client picking with no limit and pressing Done.
class PickerFetchTest : public PickerTest {
protected:
  // The monitor is replaced before a picker exists. Without a limit no pick starts a fetch, so the
  // download begins exactly when the test presses Done.
  void SetUp() override {
    PickerTest::SetUp();
    NetworkMonitor::setSharedForTesting(network);
    server = testsupport::TestServer::start(served.str());
    ASSERT_TRUE(server);
    client->limit = -1;
  }
  void TearDown() override {
    NetworkMonitor::setSharedForTesting(nullptr);
    PickerTest::TearDown();
  }
  // A cloud video served as `name`; `body` (default: the clip itself) is what the server sends.
  std::string cloudVideo(const std::string& name, const std::string& body = "") {
    // Large enough that a throttled transfer reports progress before it ends.
    std::string sample = testsupport::indexClip("picker-cloud", {.width = 320, .height = 240, .frames = 40});
    std::string served_ = served.file(name);
    // copy_file throws when the target already exists, so a name can be used once per test.
    std::filesystem::copy_file(body.empty() ? sample : body, served_);
    // Size and hash are taken from the copy that the server sends, so the library's record agrees
    // with the bytes that arrive.
    photos::CloudStorage storage{server->url("/" + name), static_cast<int64_t>(std::filesystem::file_size(served_)),
                                 photos::sha256OfFile(served_)};
    photos::ObjectPlaceholder placeholder;
    EXPECT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
      placeholder = r.creationRequestForCloudAsset(sample, storage).placeholderForCreatedAsset();
    }));
    ids.push_back(placeholder.localIdentifier);
    return placeholder.localIdentifier;
  }
  // "Videos" comes first when there are videos; the other tests pick from "Recents".
  void pickAllAndPressDone(const std::string& album = "") {
    // Without an album name the items of the page shown first are picked. Picking goes through
    // Select All, so the number of taps does not depend on the number of items. The idle() before
    // the last tap lets Done finish fading in.
    if (!album.empty()) {
      long index = picker->photoManager->findAlbumIndexByName(album);
      ASSERT_GE(index, 0);
      picker->slideBarView->items()[static_cast<size_t>(index)]->sendActionsForControlEvents(
          ui::ControlEventTouchUpInside);
      idle();
    }
    tapView(picker->btnSelectAll);
    idle();
    tapView(picker->addView);
  }
  // Null while nothing is presented or when the presented screen is no alert, which makes it
  // usable as a condition for waitFor().
  std::shared_ptr<ui::AlertController> alert() {
    return std::dynamic_pointer_cast<ui::AlertController>(picker->presentedViewController());
  }
  // Needs an alert on screen. The order of the titles matters, because tapAction() takes an index
  // into the same list.
  std::vector<std::string> buttons() {
    std::vector<std::string> titles;
    for (auto& action : alert()->actions()) titles.push_back(action->title);
    return titles;
  }

  // Declared before the server, so it is destroyed after it and the folder outlives the server
  // that reads from it.
  testsupport::TempDir served{"served"};
  std::optional<testsupport::TestServer> server;
  std::shared_ptr<FakeNetworkMonitor> network = std::make_shared<FakeNetworkMonitor>();
};

TEST_F(PickerFetchTest, ThreeLocalPhotosNeverShowTheOverlay) {
  importPhotos(3);
  show(client);
  pickAllAndPressDone();
  // Sampled on each pass of the wait and kept once true, because by the time of the hand-over the
  // overlay could already be hidden again.
  bool shown = false;
  ASSERT_TRUE(waitFor([&] {
    shown = shown || !picker->viewProgress->isHidden();
    return !client->handed.empty();
  }));
  EXPECT_FALSE(shown);
  ASSERT_EQ(client->handed[0].size(), 3u);
  for (const auto& record : client->handed[0]) EXPECT_TRUE(record->getMediaImage());
  idle();
  EXPECT_TRUE(picker->addView->isUserInteractionEnabled());
}

TEST_F(PickerFetchTest, ACloudVideoShowsProgressAndIsHandedOver) {
  cloudVideo("clip.mp4");
  // The transfer is slowed down so that it lasts long enough for progress to be reported.
  server->control("/_control/set?path=/clip.mp4&throttle=20000");
  show(client);
  pickAllAndPressDone();
  ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
  // The label keeps its text after the overlay has gone, so it still shows here that the download
  // was displayed.
  EXPECT_EQ(picker->viewProgress->lblHeader1->text(), "DOWNLOADING") << "the overlay showed the download";
  ASSERT_EQ(client->handed[0].size(), 1u);
  EXPECT_TRUE(client->handed[0][0]->getMediaVideoAsset());
  EXPECT_NE(std::ranges::count(tracker->events, "iCloud"), 0);
  idle();
  EXPECT_TRUE(picker->viewProgress->isHidden());
  EXPECT_TRUE(picker->addView->isUserInteractionEnabled());
}

// Two things fail at first: the server answers 503 and the monitor reports no network. Both are
// put right before Retry, which must then fetch the same pick without a new selection.
TEST_F(PickerFetchTest, WithoutNetworkTheUserMayRetryOnceItIsBack) {
  cloudVideo("clip.mp4");
  server->control("/_control/set?path=/clip.mp4&status=503");
  network->setReachable(false);
  show(client);
  pickAllAndPressDone();
  ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
  EXPECT_EQ(alert()->title(), "");
  EXPECT_TRUE(alert()->message().ends_with("Please connect to a network & try again.")) << alert()->message();
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Cancel", "Retry"}));

  server->control("/_control/reset");
  network->setReachable(true);
  alert()->tapAction(1);
  ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
  EXPECT_EQ(client->handed[0].size(), 1u);
}

TEST_F(PickerFetchTest, AnUnsupportedVideoAloneAsksForAnotherFile) {
  auto broken = importFile(testsupport::indexClip("picker-broken", {.frames = 40}), 50);
  // A good clip is imported first and its original then overwritten with 4096 letters, so the
  // library lists a video that cannot be played. The stream is a temporary, so the file is written
  // and closed before the picker opens.
  std::ofstream(library->pathForFile(broken->originalFile), std::ios::trunc) << std::string(4096, 'x');
  show(client);
  pickAllAndPressDone();
  ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
  EXPECT_EQ(alert()->title(), "Unsupported File!");
  EXPECT_EQ(alert()->message(), "Please choose another file to continue.");
  EXPECT_EQ(buttons(), (std::vector<std::string>{"OK"}));
  alert()->tapAction(0);
  // Nothing is left to hand over, so closing the alert must end the fetch: no delivery, and Done
  // takes touches again.
  ASSERT_TRUE(waitFor([&] { return !picker->presentedViewController(); }));
  idle();
  EXPECT_TRUE(client->handed.empty());
  EXPECT_TRUE(picker->addView->isUserInteractionEnabled());
}

// One usable photo, one cloud video out of reach and one broken local video, which leads to an
// alert naming both kinds of failure. Continuing hands over what could be fetched, here the photo
// with media type 1.
TEST_F(PickerFetchTest, OneOfEachNamesTheInaccessibleFiles) {
  importPhotos(1);
  cloudVideo("offline.mp4");
  server->control("/_control/set?path=/offline.mp4&status=503");
  // A local video whose original no longer plays.
  auto broken = importFile(testsupport::indexClip("picker-broken", {.frames = 40}), 50);
  std::ofstream(library->pathForFile(broken->originalFile), std::ios::trunc) << std::string(4096, 'x');
  network->setReachable(false);
  show(client);
  // The album is named because the page shown first would be "Videos", which does not hold the
  // photo.
  pickAllAndPressDone("Recents");
  ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
  EXPECT_EQ(alert()->title(), "Inaccessible Files!");
  EXPECT_TRUE(alert()->message().starts_with("There is an unsupported file and an iCloud file.")) << alert()->message();
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Continue Anyway", "Retry", "Cancel"}));
  // In this alert index 0 continues with the rest, while in the alert for the missing network
  // alone index 0 is Cancel.
  alert()->tapAction(0);
  ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
  ASSERT_EQ(client->handed[0].size(), 1u);
  EXPECT_EQ(client->handed[0][0]->getMediaType(), 1);
}

// All three transfers are slowed down, so the first is still running when Cancel is tapped. The
// cancellation must end the whole fetch: no later download goes on, no alert appears, nothing is
// handed over and the selection is empty.
TEST_F(PickerFetchTest, CancelInTheFirstOfThreeDownloadsLeavesNothing) {
  for (auto name : {"a.mp4", "b.mp4", "c.mp4"}) {
    cloudVideo(name);
    server->control(std::string("/_control/set?path=/") + name + "&throttle=10000");
  }
  show(client);
  pickAllAndPressDone();
  ASSERT_TRUE(waitFor([&] { return !picker->viewProgress->isHidden(); }));
  tapView(picker->viewProgress->btnCancel);
  ASSERT_TRUE(waitFor([&] { return picker->viewProgress->isHidden() && picker->addView->isUserInteractionEnabled(); }));
  idle();
  EXPECT_FALSE(alert());
  EXPECT_TRUE(client->handed.empty());
  EXPECT_EQ(picker->pickedCount(), 0u);
  EXPECT_TRUE(picker->photoManager->dictSelection.empty());
}

// The scale is the stretched length divided by the original one. For the first clip that is 0.2 /
// 0.2 = 1 and 1.0 / 0.25 = 4, so 4 wins with the range starting at 0.2. The second has 1.0 / 0.4 =
// 2.5 twice: the scale is given as the whole number 2, and of two equal segments the first one
// counts.
TEST_F(PickerFetchTest, SlowMotionTakesTheScaleOfItsFastestStretchedSegment) {
  std::string fast = testsupport::indexClip("picker-slomo", {.width = 64, .height = 48, .frames = 130, .fps = 120});
  auto four = importFile(fast, 1);
  auto halves = importFile(fast, 2);
  // With 600 units per second 0.2 s is 120 units and 0.25 s is 150, so the segment borders fall on
  // whole units.
  auto seconds = [](double s) { return core::Time::makeWithSeconds(s, 600); };
  auto range = [&](double start, double duration) { return core::TimeRange{seconds(start), seconds(duration)}; };
  ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
    r.setEdit(four->localIdentifier, {{range(0, 0.2), seconds(0.2)}, {range(0.2, 0.25), seconds(1.0)}});
    r.setEdit(halves->localIdentifier, {{range(0, 0.4), seconds(1.0)}, {range(0.4, 0.4), seconds(1.0)}});
  }));
  show(client);
  pickAllAndPressDone();
  ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
  ASSERT_EQ(client->handed[0].size(), 2u);
  for (auto& record : client->handed[0]) {
    // The record is recognised by its identifier, so the check does not depend on the order of the
    // hand-over.
    bool isFour = record->getMediaIdentifier() == four->localIdentifier;
    SCOPED_TRACE(isFour ? "4" : "2.5/2.5");
    EXPECT_TRUE(record->isVideoTypeSlowMo());
    EXPECT_TRUE(record->getMediaVideoAsset() && record->getMediaVideoAssetSlowMo());
    EXPECT_EQ(record->getSlowMoScale(), isFour ? 4 : 2);
    auto slowed = record->getSlowMoTimeRange();
    EXPECT_NEAR(slowed.start.seconds(), isFour ? 0.2 : 0.0, 1e-3);
    EXPECT_NEAR(slowed.duration.seconds(), isFour ? 0.25 : 0.4, 1e-3);
  }
}

// ---- the camera ----

using Access = media::CameraAuthorizationStatus;
using media::CameraDevice;

// One press of the camera button, from the permission to what the picker does with the capture.
struct CameraCase {
  // The fields down to rollTitle set the scene and the rest say what must follow. The defaults
  // describe a two-second movie from the rear camera that is saved but not picked. A case names
  // just what differs, in the order of declaration, which designated initializers require.
  const char* name;
  long limit = 3;
  Access access = Access::Authorized;
  // Empty means that no answer is prepared, which suits the cases where the permission is already
  // settled.
  std::optional<bool> userAnswer;  // asked while access is not determined
  double seconds = 2;
  CameraDevice camera = CameraDevice::Rear;
  bool photo = false;       // the capture is a still picture
  bool unreadable = false;  // the movie cannot be saved
  bool pickAllFirst = false;
  const char* rollTitle = nullptr;  // the title given to the library's main album
  // What happens.
  bool cameraOpens = true;
  bool alert = false;
  bool saved = true;
  // The capture ends up among the picks. Together with handedOver the picks have been delivered
  // and cleared again, so the count is not checked then.
  bool picked = false;
  bool handedOver = false;
  // Null demands that the banner stays hidden, whereas a null page below merely skips the check of
  // the album.
  const char* banner = nullptr;  // the banner's text when it shows
  const char* page = nullptr;    // the album shown afterwards
  const char* event = "cameraUsed";
};

// Found by GoogleTest through its name, so a failure shows the case's name and not the bytes of
// the struct.
void PrintTo(const CameraCase& c, std::ostream* out) { *out << c.name; }

class PickerCameraTest : public PickerTest, public ::testing::WithParamInterface<CameraCase> {
protected:
  // The main album is looked up by its kind and not by its title, so it is found whatever it is
  // called.
  void renameMainAlbum(const std::string& title) {
    auto main = library
                    ->fetchAssetCollections(photos::AssetCollectionType::SmartAlbum,
                                            photos::AssetCollectionSubtype::SmartAlbumUserLibrary)
                    ->firstObject();
    ASSERT_TRUE(
        library->performChangesAndWait([&](photos::ChangeRequest& r) { r.setTitle(main->localIdentifier, title); }));
  }
  size_t assetCount() { return library->fetchAssets(nullptr)->count(); }
  std::string shownAlbum() {
    auto album =
        picker->photoManager->getAlbumModelAtIndex(picker->getAlbumIndexForAlbumName(picker->strCrrntAlbumIdentifier));
    return album ? album->getAlbumName() : "";
  }
  static bool tmpIsEmpty() {
    // A folder that does not exist counts as empty. If it cannot be read, is_empty returns false
    // and the check fails instead of throwing.
    std::error_code ec;
    return !std::filesystem::exists(core::Paths::tmp()) || std::filesystem::is_empty(core::Paths::tmp(), ec);
  }
};

// Prepares the library, the permission and the capture, presses the camera button and compares the
// outcome with the row. The state is looked at twice: once within the camera-used event, when the
// capture is back but not yet saved, and once after everything has ended.
TEST_P(PickerCameraTest, FromTheButtonToThePick) {
  const CameraCase& c = GetParam();
  importPhotos(1);
  if (c.rollTitle) renameMainAlbum(c.rollTitle);
  media::CameraAuthorization::setStatus(c.access);
  if (c.userAnswer) media::CameraAuthorization::setRequestHook([answer = *c.userAnswer] { return answer; });
  camera->yield.seconds = c.seconds;
  camera->yield.camera = c.camera;
  camera->yield.kind = c.photo ? media::CameraCapture::Kind::Image : media::CameraCapture::Kind::Movie;
  camera->yield.unreadable = c.unreadable;
  client->limit = c.limit;
  show(client);
  if (c.pickAllFirst) {
    tapView(picker->btnSelectAll);
    idle();
  }
  // Another album is on screen before the capture.
  picker->titleBarDidSelectItemAtIndex(static_cast<int>(picker->photoManager->getAlbumCount() - 1));
  idle();
  // Taken after the picks and the change of album, so the later checks measure only what the
  // camera did.
  const size_t assetsBefore = assetCount();
  const size_t pickedBefore = picker->pickedCount();
  // Filled in by the tracker's hook. The HUD text stays empty until the queued block has run,
  // which differs from "none", the result when there is no HUD.
  struct Seen {
    bool called = false, screenGone = false, statusBarShown = false;
    size_t assets = 0;
    std::optional<std::string> hud;  // the HUD's text once the callback has run
  } seen;
  tracker->onCameraUsed = [&] {
    seen = {true, picker->presentedViewController() == nullptr, !ui::Application::shared().isStatusBarHidden(),
            assetCount()};
    // Runs after the rest of the callback and before the save's answer, which also comes this way.
    core::Queue::main().async([&] {
      auto hud = ui::ProgressHUD::HUDForView(*picker->view());
      seen.hud = hud ? hud->labelText() : "none";
    });
  };

  // Drops the events of the preparation, so the comparisons below can cover the complete list.
  tracker->events.clear();
  tapView(picker->btnCamera);
  if (c.cameraOpens) {
    ASSERT_TRUE(waitFor([&] { return cameraShown(); }));
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden()) << "the capture screen hides the status bar";
    EXPECT_EQ(cameraScreen()->videoMaximumDuration, 1800);
    EXPECT_EQ(cameraScreen()->videoQuality, media::CameraQuality::High);
    // The first press starts the recording and the second ends it. What comes back is set in
    // camera->yield, so a movie of 2 s does not take 2 s to make.
    cameraScreen()->recordPressed();
    cameraScreen()->recordPressed();
    ASSERT_TRUE(waitFor([&] { return seen.called; }));
    EXPECT_TRUE(seen.screenGone) << "the callback waits for the dismissal";
    EXPECT_TRUE(seen.statusBarShown);
    EXPECT_EQ(seen.assets, assetsBefore) << "the event comes before the save";
    EXPECT_EQ(seen.hud, c.photo ? "none" : "Please wait...") << "a movie is saved behind the HUD";
    // A photo is saved without a HUD, so its arrival among the picks is the sign that the save has
    // ended. For a movie the HUD's going is the sign, which also works for movies that are not
    // picked.
    if (c.photo) {
      ASSERT_TRUE(waitFor([&] { return picker->pickedCount() > pickedBefore; }));
    } else {
      ASSERT_TRUE(waitFor([&] { return !ui::ProgressHUD::HUDForView(*picker->view()); })) << "the HUD goes";
    }
    if (c.handedOver) {
      ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
    }
    idle();
    // The list is exact: picking a capture sends no "asset" event, unlike a tap in the grid.
    EXPECT_EQ(tracker->events, (Log{"camera", c.event}));
  } else {
    idle();
    EXPECT_FALSE(cameraScreen());
    EXPECT_TRUE(camera->calls().empty()) << "no camera was opened";
    EXPECT_EQ(tracker->events, Log{"camera"});
  }

  auto alert = std::dynamic_pointer_cast<ui::AlertController>(picker->presentedViewController());
  EXPECT_EQ(alert != nullptr, c.alert);
  if (alert) {
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "You can allow this app to access your camera in privacy settings.");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title, "Cancel");
    EXPECT_EQ(alert->actions()[1]->title, "Settings");
    EXPECT_EQ(alert->actions()[1]->style, ui::AlertActionStyle::Default);
  }

  // Counts the whole library, so a capture saved twice would fail as well.
  EXPECT_EQ(assetCount(), assetsBefore + (c.saved ? 1 : 0));
  if (c.handedOver) {
    ASSERT_EQ(client->handed.size(), 1u);
    ASSERT_EQ(client->handed[0].size(), 1u);
    EXPECT_EQ(client->handed[0][0]->getMediaType(), 2);
    EXPECT_TRUE(client->handed[0][0]->getMediaVideoAsset()) << "fetched to the hand-over";
  } else {
    EXPECT_TRUE(client->handed.empty());
    EXPECT_EQ(picker->pickedCount(), pickedBefore + (c.picked ? 1 : 0));
  }
  if (c.picked && !c.handedOver) {
    // The picks are kept in the order they were made, so the capture is the last one, and its mark
    // is found under its own identifier.
    auto newest = picker->dicPickedModel.values().back();
    EXPECT_TRUE(picker->photoManager->dictSelection[newest->getMediaIdentifier()]) << "marked";
    EXPECT_EQ(newest->getMediaType(), c.photo ? 1 : 2);
    if (c.photo) {
      EXPECT_TRUE(newest->imageMain) << "a photo keeps its image";
    }
    EXPECT_EQ(doneAlpha(), 1);
  }
  auto& banner = *picker->viewPhotoLimitationWarning;
  EXPECT_EQ(!banner.isHidden(), c.banner != nullptr);
  if (c.banner) {
    EXPECT_EQ(banner.lblLimitationWarning->text(), c.banner);
    // Longer than the slide in, the wait of 2 s and the slide out together. The limit warning
    // called next must then show its own text again and not the one about short videos.
    core::Clock::current().advance(3.5);
    EXPECT_TRUE(banner.isHidden());
    picker->photosLimitationWarning();
    EXPECT_EQ(banner.lblLimitationWarning->text(), limitText(c.limit)) << "the next warning is about the limit";
  }
  if (c.page) {
    EXPECT_EQ(shownAlbum(), c.page);
    // The title bar must point at the same album as the page, since the picker changed it without
    // a tap on a title.
    EXPECT_EQ(picker->slideBarView->selectedIndex(),
              picker->getAlbumIndexForAlbumName(picker->strCrrntAlbumIdentifier));
  }
  EXPECT_FALSE(ui::ProgressHUD::HUDForView(*picker->view()));
  EXPECT_TRUE(tmpIsEmpty()) << "the capture file is removed from tmp";
}

// At limit 1 the recorded movie is the pick that reaches it, so it is handed over at once. A movie
// of 0.5 s is below the one-second minimum: it stays in the library but is not picked, and the
// banner says why. The case names become part of the test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Camera, PickerCameraTest,
    ::testing::Values(
        CameraCase{.name = "MovieAtLimitOneIsPickedAndHandedOver",
                   .limit = 1,
                   .rollTitle = "Camera Roll",
                   .picked = true,
                   .handedOver = true},
        CameraCase{.name = "HalfSecondMovieIsSavedButNotPicked",
                   .seconds = 0.5,
                   .banner = "Videos less than 1 second cannot be used."},
        CameraCase{.name = "FrontCameraEventComesBeforeTheSave",
                   .camera = CameraDevice::Front,
                   .rollTitle = "All Photos",
                   .picked = true,
                   .page = "All Photos",
                   .event = "frontCameraUsed"},
        CameraCase{.name = "CameraRollPageIsShown", .rollTitle = "Camera Roll", .picked = true, .page = "Camera Roll"},
        CameraCase{.name = "LimitAlreadyReachedOpensNoCamera",
                   .limit = 1,
                   .pickAllFirst = true,
                   .cameraOpens = false,
                   .saved = false,
                   .banner = "1 items at a time."},
        CameraCase{.name = "DeniedShowsTheAlert",
                   .access = Access::Denied,
                   .cameraOpens = false,
                   .alert = true,
                   .saved = false},
        CameraCase{.name = "RestrictedShowsTheAlert",
                   .access = Access::Restricted,
                   .cameraOpens = false,
                   .alert = true,
                   .saved = false},
        CameraCase{.name = "RefusedWhenAskedShowsTheAlert",
                   .access = Access::NotDetermined,
                   .userAnswer = false,
                   .cameraOpens = false,
                   .alert = true,
                   .saved = false},
        CameraCase{
            .name = "GrantedWhenAskedRecords", .access = Access::NotDetermined, .userAnswer = true, .picked = true},
        CameraCase{.name = "UnsavableCaptureIsDroppedQuietly", .unreadable = true, .saved = false},
        CameraCase{
            .name = "PhotoIsPickedWithItsImageOnTheFirstPage", .photo = true, .picked = true, .page = "Recents"}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

// The alert's second button opens the app's settings page; the first only closes it.
TEST_F(PickerTest, TheCameraAlertsSettingsButtonOpensTheSettingsPage) {
  importPhotos(1);
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  // Records the address and keeps the test from opening anything. It is set before the alert's
  // button can be pressed.
  ui::Application::shared().setURLOpener(opener);
  media::CameraAuthorization::setStatus(Access::Denied);
  show(client);
  tapView(picker->btnCamera);
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(picker->presentedViewController());
  ASSERT_TRUE(alert);
  alert->tapAction(1);
  ASSERT_TRUE(waitFor([&] { return !opener->opened.empty(); }));
  EXPECT_EQ(opener->opened.front(), ui::Application::OpenSettingsURLString);
}

// Cancelling the capture screen calls nothing back and brings the status bar back.
TEST_F(PickerTest, CancellingTheCameraPicksNothing) {
  importPhotos(1);
  show(client);
  tapView(picker->btnCamera);
  ASSERT_TRUE(waitFor([&] { return cameraShown(); }));
  // The recording is already running when Cancel is pressed, so a started capture must be dropped
  // too.
  cameraScreen()->recordPressed();
  cameraScreen()->cancelPressed();
  ASSERT_TRUE(waitFor([&] { return !picker->presentedViewController(); }));
  idle();
  EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(tracker->events, Log{"camera"}) << "no camera-used event without a capture";
  EXPECT_EQ(picker->pickedCount(), 0u);
}

// On a notch the empty-library panel moves down once; the camera's round trip leaves it there.
TEST_F(PickerTest, ComingBackFromTheCameraLeavesTheEmptyPanelInPlace) {
  // The profile is set before show(), because the scene's layout depends on the notch. No photo is
  // imported, so the panel for an empty library is what the picker shows.
  ui::Device::current().setProfile(ui::DeviceProfile::notchPhone());
  show(client);
  ASSERT_FALSE(picker->viewNoPhotos->isHidden());
  // The frame is remembered after the notch adjustment. Coming back from the camera makes the
  // picker appear again, and an adjustment repeated then would move the panel away from this
  // frame.
  auto placed = picker->viewNoPhotos->frame();
  tapView(picker->btnCamera);
  ASSERT_TRUE(waitFor([&] { return cameraShown(); }));
  cameraScreen()->cancelPressed();
  ASSERT_TRUE(waitFor([&] { return !picker->presentedViewController(); }));
  idle();
  EXPECT_EQ(picker->viewNoPhotos->frame(), placed);
}

}  // namespace
}  // namespace snapwell

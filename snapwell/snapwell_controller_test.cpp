#include "snapwell/snapwell_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/clock.h"
#include "platform/photos/authorization.h"
#include "platform/ui/alert.h"
#include "platform/ui/touch_injection.h"
#include "platform/ui/window.h"
#include "snapwell/collection_view_cell.h"
#include "testsupport/photo_library.h"

namespace snapwell {
namespace {

using Log = std::vector<std::string>;

// A client that implements every operation and notes each message it gets.
struct RecordingClient : SnapwellControllerDelegate {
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
  std::optional<bool> mediaPickerShouldSelectMediaItem(SnapwellController&, long count) override {
    log.push_back("shouldSelect " + std::to_string(count));
    return allow;
  }
  void mediaPickerWillStartLoading() override { log.push_back("willStartLoading"); }
  void mediaPickerDidEndLoading() override { log.push_back("didEndLoading"); }
  bool dismissMediaPicker(SnapwellController&) override {
    log.push_back("dismiss");
    return true;
  }
  std::optional<bool> shouldHideCancelBtn() override {
    log.push_back("shouldHideCancelBtn");
    return false;
  }

  long limit = 3;
  bool allow = true;
  Log log;
  std::vector<std::vector<MediaPtr>> handed;
};

// Only the required operations.
struct PlainClient : SnapwellControllerDelegate {
  void mediaPickerDidFinishPickingMediaWithInfo(SnapwellController&, const std::vector<MediaPtr>&) override {}
  long maxSelectedMedia() override { return 5; }
  core::Size selectedImageSize() override { return {100, 100}; }
};

struct RecordingTracker : SnapwellEventTrackerDelegate {
  void pickerBackPressed() override { events.push_back("back"); }
  void pickerCameraPressed() override { events.push_back("camera"); }
  void pickerAssetSelected() override { events.push_back("asset"); }
  void pickerAlbumSelected() override { events.push_back("album"); }
  Log events;
};

class PickerTest : public testsupport::PhotoLibraryFixture {
protected:
  void SetUp() override {
    PhotoLibraryFixture::SetUp();
    ui::Application::shared().resetForTesting();
    ui::Device::current().setProfile(ui::DeviceProfile::phone());
    photos::Authorization::setStatus(photos::AuthorizationStatus::Authorized);
  }
  void TearDown() override {
    core::Clock::current().runUntilIdle();
    ui::Application::shared().setDelegate(nullptr);
    appDelegate->window.reset();
    window.reset();
    picker.reset();
    ui::Application::shared().resetForTesting();
    PhotoLibraryFixture::TearDown();
  }
  // Small pictures on purpose: the new-project road imports them too.
  void importPhotos(int count) {
    for (int i = 0; i < count; ++i)
      ids.push_back(importFile(testsupport::jpegWithOrientation("picker.jpg", 40, 30, 1), 100 + i)->localIdentifier);
  }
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
    window = std::make_shared<ui::Window>();
    appDelegate->window = window;
    ui::Application::shared().setDelegate(appDelegate);
  }
  std::shared_ptr<MediaCollectionViewController> page() { return picker->getCurrentCollectionViewController(); }
  // Grid items are newest first.
  void tapItem(int item) {
    auto grid = page()->collectionView();
    grid->layoutIfNeeded();
    auto cell = grid->cellForItemAtIndexPath({0, item});
    ASSERT_TRUE(cell) << "no cell " << item;
    ui::TouchInjector(*window).tap(grid->convertPointToView(cell->frame().center(), nullptr));
    core::Clock::current().advance(0.01);
  }
  void tapView(const std::shared_ptr<ui::View>& view) {
    ui::TouchInjector(*window).tap(view->convertPointToView(view->bounds().center(), nullptr));
    core::Clock::current().advance(0.01);
  }
  bool marked(int item) {
    auto cell =
        std::static_pointer_cast<CollectionViewCell>(page()->collectionView()->cellForItemAtIndexPath({0, item}));
    return cell && !cell->imgViewOverLay->isHidden();
  }
  // Library work (fetch results, change reports) ends on worker threads; the main queue runs
  // meanwhile on the virtual clock.
  template <class Done>
  bool waitFor(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      core::Clock::current().runUntilIdle();
      std::this_thread::yield();
    }
    return true;
  }
  static void idle() { core::Clock::current().runUntilIdle(); }
  double doneAlpha() { return picker->viewbtnImportContainer->alpha(); }

  std::vector<std::string> ids;
  std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
  std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
  std::shared_ptr<SnapwellController> picker;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::ApplicationDelegate> appDelegate = std::make_shared<ui::ApplicationDelegate>();
};

TEST_F(PickerTest, ClientMessagesWhenAccessIsGranted) {
  importPhotos(1);
  show(client);
  EXPECT_EQ(client->log,
            (Log{"willStartLoading", "didEndLoading", "maxSelectedMedia", "selectedImageSize", "shouldHideCancelBtn"}));
  EXPECT_TRUE(picker->viewAccessContainer->isHidden());
  EXPECT_EQ(picker->slideBarView->items().size(), static_cast<size_t>(picker->photoManager->getAlbumCount()));
  EXPECT_EQ(page()->collectionView()->numberOfItemsInSection(0), 1);
}

TEST_F(PickerTest, ClientMessagesWhenAccessIsFirstAsked) {
  importPhotos(1);
  photos::Authorization::setStatus(photos::AuthorizationStatus::NotDetermined);
  photos::Authorization::setRequestHook([] { return photos::AuthorizationStatus::Authorized; });
  show(client);
  ASSERT_TRUE(waitFor([&] { return client->log.size() >= 5; }));
  EXPECT_EQ(client->log,
            (Log{"willStartLoading", "didEndLoading", "shouldHideCancelBtn", "maxSelectedMedia", "selectedImageSize"}));
  EXPECT_TRUE(page());
}

TEST_F(PickerTest, DeniedAccessShowsThePanelAndBuildsNoPager) {
  photos::Authorization::setStatus(photos::AuthorizationStatus::Denied);
  show(client);
  EXPECT_FALSE(picker->viewAccessContainer->isHidden());
  EXPECT_EQ(picker->lblAllowAccess1->text(), "This app cannot access your videos");
  EXPECT_FALSE(page());
  EXPECT_EQ(client->log, (Log{"willStartLoading", "didEndLoading", "shouldHideCancelBtn"}));
}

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

  for (int i = 0; i < 2; ++i) tapItem(i);
  picker->iImageLimit = 2;  // the next pick is past the limit without starting a fetch
  const double start = core::Clock::current().now();
  tapItem(3);
  EXPECT_FALSE(marked(3));
  EXPECT_EQ(picker->pickedCount(), 2u);
  EXPECT_FALSE(banner.isHidden());
  auto topAt = [&](double t) {
    core::Clock::current().advance(start + t - core::Clock::current().now());
    return banner.layer()->presentationPosition().y - banner.bounds().size.height / 2;
  };
  EXPECT_LT(topAt(0.25), 0);
  EXPECT_EQ(topAt(0.55), 0);
  tapItem(3);  // at 0.56: slides in again and waits 2 s from the end of that slide
  EXPECT_EQ(topAt(2.6), 0) << "the first timer must not pull the banner out";
  EXPECT_EQ(topAt(3.0), 0);
  EXPECT_LT(topAt(3.3), 0);
  topAt(3.7);
  EXPECT_TRUE(banner.isHidden());
}

struct LimitCase {
  long limit;
  int taps;
  size_t picked;
  bool warned;
};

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
    picker->viewPhotoLimitationWarning->setHidden(true);
    tapView(picker->btnCamera);
    EXPECT_EQ(!picker->viewPhotoLimitationWarning->isHidden(), c.warned) << "the camera obeys the limit";
    if (c.limit < 0) {
      idle();
      tapView(picker->addView);
      ASSERT_TRUE(waitFor([&] { return !client->handed.empty(); }));
      EXPECT_EQ(client->handed[0].size(), 3u);
    }
    idle();
    client->handed.clear();
  }
}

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
  auto values = picker->dicPickedModel.values();
  EXPECT_EQ(values.front()->getMediaIdentifier(), ids[2]) << "the first item of the page comes first";
  tapView(picker->btnSelectAll);
  idle();
  EXPECT_EQ(picker->pickedCount(), 0u);
  EXPECT_EQ(picker->btnSelectAll->currentTitle(), "Select All");
}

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
  for (int round = 0; round < 2; ++round) {
    std::string gone = ids[2 - round];  // the newest first
    ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) { r.deleteAssets({gone}); }));
    ASSERT_TRUE(waitFor([&] { return picker->pickedCount() == static_cast<size_t>(1 - round); }));
    EXPECT_FALSE(picker->photoManager->dictSelection[gone]);
  }
  idle();
  EXPECT_EQ(doneAlpha(), 0);
  EXPECT_EQ(page()->collectionView()->numberOfItemsInSection(0), 1);
}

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
    grid->setContentOffset({-10, -c.start});
    EXPECT_EQ(picker->viewTopBar->frame().size.height, c.start);
  }
}

// Looked at by people: the phone and the notch profile with one item picked.
TEST_F(PickerTest, Snapshots) {
  importPhotos(5);
  for (auto [profile, name] :
       {std::pair{ui::DeviceProfile::phone(), "phone"}, std::pair{ui::DeviceProfile::notchPhone(), "notch"}}) {
    ui::Device::current().setProfile(profile);
    show(client);
    tapItem(1);
    page()->imageManager()->waitUntilCached();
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

}  // namespace
}  // namespace snapwell

/*
 * Drives a grid page in a window over a photo library of three imported pictures. The fixture
 * builds the manager and the page but does not show it, so that a test can set the selection, the
 * access status or the device profile first and then call show(). Taps and thumbnail deliveries
 * leave work in a queue, so their effects are checked after runUntilIdle, and cached thumbnails
 * after waitUntilCached.
 */
#include "snapwell/media_collection_view_controller.h"

#include <gtest/gtest.h>

#include "platform/photos/authorization.h"
#include "platform/ui/test_support.h"
#include "platform/ui/touch_injection.h"
#include "platform/ui/window.h"
#include "platform/sys/url_opener.h"
#include "snapwell/album_supplementary_views.h"
#include "snapwell/collection_view_cell.h"
#include "snapwell/picker_screen_fixture.h"
#include "testsupport/photo_library.h"

namespace snapwell {
namespace {

// Answers the manager without recording anything; shouldShow4kVideo is true, so a video filter
// would get no pixel limit.
struct QuietManagerDelegate : PhotoManagerDelegate {
  void userAuthorized(bool) override {}
  void showEmptyMediaWarning() override {}
  void photoLibraryChanged(const photos::ChangePtr&) override {}
  void hideEmptyMediaWarning() override {}
  void firstTimeAuthorization() override {}
  void reloadPhotoCollection(const photos::ChangePtr&) override {}
  void userAccessFirstTime() override {}
  bool shouldShow4kVideo() override { return true; }
};

struct RecordingPageDelegate : MediaCollectionViewDelegate {
  void pickedModel(const std::shared_ptr<MediaModel>& model) override {
    picked.push_back(model->getMediaIdentifier());
    // Written during the call, so a test can tell whether the page reads the selection again
    // afterwards.
    if (veto) manager->dictSelection[model->getMediaIdentifier()] = false;
  }
  bool canSelectMedia() override {
    ++asked;
    return allow;
  }
  void showLimitaionWarning() override { ++warnings; }
  void updateMediaArrFor(const std::shared_ptr<MediaModel>& model, bool selected) override {
    updates.push_back({model->getMediaIdentifier(), selected});
  }
  void selectionState(long state) override { states.push_back(state); }

  std::shared_ptr<PhotoManager> manager;
  bool allow = true, veto = false;
  int asked = 0, warnings = 0;
  std::vector<std::string> picked;
  std::vector<std::pair<std::string, bool>> updates;
  std::vector<long> states;
};

class PageTest : public PickerScreenFixture {
protected:
  void SetUp() override {
    PickerScreenFixture::SetUp();
    for (int i = 0; i < 3; ++i)
      ids.push_back(importFile(testsupport::jpegWithOrientation("page.jpg", 320, 240, 1), 100 + i)->localIdentifier);
    // The manager and the page get their delegates as weak pointers; the fixture's own members
    // keep them alive.
    manager = PhotoManager::photoManagerWithType(0, managerDelegate);
    delegate->manager = manager;
    page = MediaCollectionViewController::initWithPhotoManager(manager, delegate);
    page->albumModel = manager->getAlbumModelAtIndex(0);
    page->albumModel->refetchItems();
  }
  void TearDown() override {
    // Queued work runs out while the window and the page still exist, before they are torn down.
    core::Clock::current().runUntilIdle();
    window.reset();
    ui::Application::shared().resetForTesting();
    PhotoLibraryFixture::TearDown();
  }
  void show() {
    window = std::make_shared<ui::Window>();
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  std::shared_ptr<CollectionViewCell> cell(int item) {
    return std::static_pointer_cast<CollectionViewCell>(page->collectionView()->cellForItemAtIndexPath({0, item}));
  }
  // Goes through touch handling instead of calling didSelectItemAtIndexPath, so show() must have
  // put the cell in the window first.
  void tap(int item) {
    auto frame = cell(item)->frame();
    auto p = page->collectionView()->convertPointToView(frame.center(), nullptr);
    ui::TouchInjector(*window).tap(p);
    core::Clock::current().runUntilIdle();
  }

  std::vector<std::string> ids;
  std::shared_ptr<QuietManagerDelegate> managerDelegate = std::make_shared<QuietManagerDelegate>();
  std::shared_ptr<RecordingPageDelegate> delegate = std::make_shared<RecordingPageDelegate>();
  std::shared_ptr<PhotoManager> manager;
  std::shared_ptr<MediaCollectionViewController> page;
  std::shared_ptr<ui::Window> window;
};

TEST_F(PageTest, TapsAskOnlyWhenSelectingAndRedrawAfterTheDelegate) {
  show();
  ASSERT_EQ(page->collectionView()->numberOfItemsInSection(0), 3);
  // Three columns share what 40 leaves, rounded down: a width of 375 gives 111, not 111.67.
  EXPECT_EQ(page->getCellSize().width, std::floor((page->collectionView()->frame().size.width - 40) / 3));
  EXPECT_TRUE(cell(0)->durationUIView->isHidden()) << "a photo shows no duration";

  // A refused tap changes nothing: one warning, no pick, no selection entry and no overlay.
  delegate->allow = false;
  tap(0);
  EXPECT_EQ(delegate->warnings, 1);
  EXPECT_TRUE(delegate->picked.empty());
  EXPECT_TRUE(manager->dictSelection.empty());
  EXPECT_TRUE(cell(0)->imgViewOverLay->isHidden());

  delegate->allow = true;
  tap(0);
  ASSERT_EQ(delegate->picked.size(), 1u);
  EXPECT_FALSE(cell(0)->imgViewOverLay->isHidden());
  // Read after the selecting tap, which does ask, so a higher number later could only come from
  // the deselecting one.
  int asked = delegate->asked;
  tap(0);  // deselecting is not asked
  EXPECT_EQ(delegate->asked, asked);
  EXPECT_TRUE(cell(0)->imgViewOverLay->isHidden());

  // The tap selects item 1, the delegate sets the entry back to false inside pickedModel, and the
  // cell must follow the last value.
  delegate->veto = true;
  tap(1);
  EXPECT_TRUE(cell(1)->imgViewOverLay->isHidden()) << "the veto written back shows at once";

  delegate->veto = false;
  // Item 2 is the only one still selected when the snapshot is written.
  tap(2);
  // The page preheated the visible thumbnails when it appeared; once cached, a reload shows them.
  page->imageManager()->waitUntilCached();
  EXPECT_EQ(page->imageManager()->cachedImageCount(), 3u);
  page->collectionView()->reloadData();
  window->layoutIfNeeded();
  core::Clock::current().runUntilIdle();
  EXPECT_TRUE(cell(0)->imgViewImagIcon->image());
  window->layoutIfNeeded();
  window->snapshotImage(true, 2)->writePNG(PICKER_PAGE_PNG);
}

// A change that touches the album shown refetches it and drops the cached thumbnails; any other
// change only reloads the grid.
TEST_F(PageTest, ALibraryChangeRefetchesOnlyTheAlbumItTouches) {
  show();
  page->imageManager()->waitUntilCached();
  ASSERT_EQ(page->imageManager()->cachedImageCount(), 3u);
  auto observer = std::make_shared<testsupport::RecordingChangeObserver>();
  library->registerChangeObserver(observer);
  // Hands the newest recorded change straight to the page. The wait comes first, because until the
  // observers have been told, the list does not yet end with this change; the lock covers the list
  // while it is read.
  auto apply = [&] {
    library->waitForObservers();
    std::lock_guard lock(observer->mutex);
    page->photoLibraryDidChange(observer->changes.back());
  };
  // A new album elsewhere touches nothing in the shown one, so the three items and their cached
  // thumbnails stay.
  ASSERT_TRUE(library->performChangesAndWait(
      [](photos::ChangeRequest& r) { r.creationRequestForAssetCollectionWithTitle("Elsewhere"); }));
  apply();
  core::Clock::current().runUntilIdle();
  EXPECT_EQ(page->collectionView()->numberOfItemsInSection(0), 3);
  EXPECT_EQ(page->imageManager()->cachedImageCount(), 3u);

  // This import lands in the shown album: the items go from 3 to 4 and the cached thumbnails from
  // 3 to 0.
  importFile(testsupport::jpegWithOrientation("page.jpg", 320, 240, 1), 200);
  apply();
  core::Clock::current().runUntilIdle();
  EXPECT_EQ(page->collectionView()->numberOfItemsInSection(0), 4);
  EXPECT_EQ(page->imageManager()->cachedImageCount(), 0u);
}

// A thumbnail that arrives after its cell was reused for another asset is not shown there.
TEST_F(PageTest, ALateThumbnailSkipsACellReusedMeanwhile) {
  show();
  core::Clock::current().runUntilIdle();
  auto grid = page->collectionView();
  // Asks the data source directly, which gives the test a cell of its own with a newly started
  // thumbnail request.
  auto fresh = [&](int item) {
    return std::static_pointer_cast<CollectionViewCell>(page->cellForItemAtIndexPath(*grid, {0, item}));
  };
  auto reused = fresh(0);  // its thumbnail is on the way
  reused->prepareForReuse();
  // The cell now stands for item 1 while the request made for item 0 is still open, so an image
  // found in it later could only be the late one.
  reused->updateCell(*page->albumModel->getMediaModelAtIndex(1));
  // The queue is run on both sides of the wait, because a result that is ready still has to be
  // delivered before the check means anything.
  core::Clock::current().runUntilIdle();
  page->imageManager()->waitUntilCached();
  core::Clock::current().runUntilIdle();
  EXPECT_EQ(reused->imgViewImagIcon->image(), nullptr);
  auto kept = fresh(2);  // the guard lets a matching result through
  core::Clock::current().runUntilIdle();
  EXPECT_NE(kept->imgViewImagIcon->image(), nullptr);
}

TEST_F(PageTest, SelectAllStateCountedOnAppearance) {
  // Set before show(), because the state is counted when the page appears.
  for (auto& id : ids) manager->dictSelection[id] = true;
  show();
  EXPECT_EQ(delegate->states, std::vector<long>{1});
  EXPECT_EQ(page->iCount, 3);
  // With everything selected the button clears the album: state 0 follows the 1 sent on
  // appearance, and three updates come, all of them deselecting.
  page->btnSelectionPressed();
  EXPECT_EQ(delegate->states, (std::vector<long>{1, 0}));
  ASSERT_EQ(delegate->updates.size(), 3u);
  for (auto& [id, selected] : delegate->updates) EXPECT_FALSE(selected);

  // Without an album the grid is empty; it does not keep the old items.
  page->albumPicked(nullptr);
  EXPECT_EQ(page->collectionView()->numberOfItemsInSection(0), 0);
  EXPECT_EQ(page->getSelectionStateForAlbumModel(nullptr), 1) << "0 of 0 counts as all";
}

// The footer counts the album and, only under limited access, offers the way to the settings.
TEST_F(PageTest, FooterCountsAndLimitedAccessNotice) {
  auto opener = std::make_shared<sys::RecordingURLOpener>();
  ui::Application::shared().setURLOpener(opener);
  for (auto status : {photos::AuthorizationStatus::Authorized, photos::AuthorizationStatus::Limited}) {
    SCOPED_TRACE(static_cast<int>(status));
    // The status is set before a new page is made for it, so no footer built under the previous
    // status is looked at.
    photos::Authorization::setStatus(status);
    page = MediaCollectionViewController::initWithPhotoManager(manager, delegate);
    page->albumModel = manager->getAlbumModelAtIndex(0);
    page->albumModel->refetchItems();
    show();
    auto footer =
        page->collectionView()->supplementaryViewForElementKind(ui::CollectionElementKindSectionFooter, {0, 0});
    ASSERT_TRUE(footer);
    // Tag 101 is the count text, 102 the notice and 103 the control that opens the settings.
    EXPECT_EQ(std::static_pointer_cast<ui::Label>(footer->viewWithTag(101))->text(), "3 Photos");
    bool limited = status == photos::AuthorizationStatus::Limited;
    EXPECT_EQ(footer->viewWithTag(102)->isHidden(), !limited);
    if (limited) {
      auto settings = footer->viewWithTag(103);
      ui::TouchInjector(*window).tap(settings->convertPointToView(settings->bounds().center(), nullptr));
      core::Clock::current().runUntilIdle();
      EXPECT_EQ(opener->opened, std::vector<std::string>{"app-settings:"});
    }
  }
}

TEST_F(PageTest, APadShowsFourColumns) {
  // Set before show(), so that the first layout already uses the pad profile.
  ui::Device::current().setProfile(ui::DeviceProfile::pad());
  show();
  double width = page->collectionView()->frame().size.width;
  // A width of 1024 gives floor(974 / 4) = 243.
  EXPECT_EQ(page->getCellSize().width, std::floor((width - 50) / 4));
}

}  // namespace
}  // namespace snapwell

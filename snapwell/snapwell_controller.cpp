/*
 * Runs the picker screen: it asks for library access, shows one page per album under a bar of
 * titles, and keeps the set of picked items until they are fetched and handed to the client. A
 * pick lives in two places that must agree, the records in dicPickedModel and the marks in
 * photoManager->dictSelection, and the methods that change one take care of the other. Taps in the
 * grid, camera captures and library changes end in that pair and refresh the import button. Done
 * passes the records to PickedFetch, which reports back through the host methods at the end.
 */
#include "snapwell/snapwell_controller.h"

#include <cmath>
#include <filesystem>
#include <numbers>

#include "platform/core/log.h"
#include "platform/core/date.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/photos/authorization.h"
#include "platform/photos/image_manager.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/progress_hud.h"
#include "snapwell/bundle_image.h"
#include "snapwell/camera_presenter.h"
#include "snapwell/picker_storyboard.h"

namespace snapwell {

namespace {

constexpr double kNotchExtra = 24;
constexpr double kTitleItemWidth = 150, kTitleItemHeight = 44;
constexpr double kGridSideInset = 10;
const ui::Color kTitleSelectedColor{217 / 255.0, 95 / 255.0, 33 / 255.0, 1};

constexpr const char* kShortVideoMessage = "Videos less than 1 second cannot be used.";

// The capture file is ours to remove only inside tmp: the address comes from another screen.
void removeCaptureFile(const std::string& path) {
  // Nothing outside the temporary directory is deleted, whatever path the capture screen sent; an
  // empty path is ignored as well.
  if (path.empty() || !core::isInsideResolved(core::Paths::tmp(), path, false)) return;
  // With an error code the removal does not throw, and a file that is already gone does not
  // matter.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// An open question counts as access, so the panel that sends people to Settings does not show
// while they have yet to answer.
bool accessOrUndecided(photos::AuthorizationStatus status) {
  return status == photos::AuthorizationStatus::Authorized || status == photos::AuthorizationStatus::NotDetermined;
}

ui::AlertActionStyle actionStyle(const FailureAlertButton& button) {
  return button.cancelStyle ? ui::AlertActionStyle::Cancel : ui::AlertActionStyle::Default;
}

}  // namespace

std::shared_ptr<SnapwellController> SnapwellController::mediaPickerController(
    long type, std::weak_ptr<SnapwellControllerDelegate> delegate) {
  auto storyboard = std::make_shared<PickerStoryboard>();
  auto picker = storyboard->instantiateViewController<SnapwellController>("SnapwellController");
  if (!picker) return nullptr;
  // The picker keeps the storyboard because pageAtIndex builds the album pages from it later.
  picker->pickerStoryboard = storyboard;
  picker->mediaType = type;
  picker->pickerControllerDelegate = std::move(delegate);
  return picker;
}

// Sends one event, named by a pointer to member, and does nothing once the tracker is gone.
void SnapwellController::sendToTracker(void (SnapwellEventTrackerDelegate::*event)()) {
  if (auto tracker = eventTracker.lock()) ((*tracker).*event)();
}

// The height below which currentContentOffset does not shrink the top bar; the notch adds 24 to
// 64.
double SnapwellController::minimumTopBarHeight() const { return hasNotch() ? 88 : 64; }

// ---- view life ----

void SnapwellController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  buildScene();
  addView->setCornerRadius(3);
  addView->setClipsToBounds(true);
  topBarOriginalHeight = 124;
  bottomBarHeight = 64;
  // With a notch the bars become 124 + 24 = 148 and 64 + 24 = 88 high. This must come before
  // adjustViews, which lays the bars out from these two fields.
  if (hasNotch()) {
    topBarOriginalHeight += kNotchExtra;
    bottomBarHeight += kNotchExtra;
  }
  adjustViews();
  // Not clipped, unlike the two buttons: the shadow is drawn outside the bounds and clipping would
  // cut it away.
  viewEffectContainer->setCornerRadius(20);
  setShadowToView(*viewEffectContainer);
  btnAllowAccess->setCornerRadius(8);
  btnAllowAccess->setClipsToBounds(true);
  lblNoPhotos1->setText("No Media in the library.");
  lblNoPhotos2->setText("Take Media using camera.");

  auto client = pickerControllerDelegate.lock();
  if (client) client->mediaPickerWillStartLoading();
  // A first ask is answered on another thread and loads through userAccessFirstTime; loading
  // here too, once the answer has landed, would build the pager twice.
  const bool asking = photos::Authorization::authorizationStatus() == photos::AuthorizationStatus::NotDetermined;
  photoManager = PhotoManager::photoManagerWithType(mediaType, as<PhotoManagerDelegate>());
  if (client) client->mediaPickerDidEndLoading();
  // When the answer is already known, nothing else starts the first load. A refusal also goes
  // through here, and loadMedia then shows the access panel.
  if (!asking) loadMedia();

  viewProgress = MRWDownloadProgress::initWithParentView(*view());
  viewProgress->setHidden(true);
  viewProgress->lblHeader1->setText("IMPORTING");
  viewProgress->lblHeader2->setText("from library");
  // Created after the progress view because it takes that view, and then becomes its delegate, so
  // the two are tied in both directions.
  fetch =
      std::make_shared<PickedFetch>(*this, MediaRequester::over(photos::ImageManager::defaultManager()), viewProgress);
  viewProgress->customDelegate = fetch;

  isUIAdjusted = false;
  btnCancel->imageView()->setTransform(core::AffineTransform::makeRotation(std::numbers::pi / 2));

  // The notification centre keeps the closure, so a strong capture would stop the screen from ever
  // being destroyed. The observer is registered under this, the key the destructor removes it by.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::NotificationCenter::defaultCenter().addObserver(
      kPhotoLibraryDidChangeNotificaion, nullptr,
      [weak](const core::Notification&) {
        if (auto self = std::static_pointer_cast<SnapwellController>(weak.lock())) self->reloadCurrentAlbumModels();
      },
      this);
}

SnapwellController::~SnapwellController() { core::NotificationCenter::defaultCenter().removeObserversFor(this); }

void SnapwellController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The client's answer is optional: with none, the cancel button stays as it is.
  if (auto client = pickerControllerDelegate.lock())
    if (auto hide = client->shouldHideCancelBtn()) btnCancel->setHidden(*hide);
  ui::Application::shared().setStatusBarHidden(false);
  // Undoes a setDoneEnabled(false) left over from an import, so that the button works again on
  // return.
  addView->setUserInteractionEnabled(true);
  // Coming back from another screen (the camera) must not move the panel again.
  if (hasNotch() && !emptyPanelMoved_) {
    // Moves the top down 20 points and takes 20 off the height, so the bottom edge stays in place.
    auto frame = viewNoPhotos->frame();
    frame.origin.y += 20;
    frame.size.height -= 20;
    viewNoPhotos->setFrame(frame);
    emptyPanelMoved_ = true;
  }
}

void SnapwellController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  viewPhotoLimitationWarning->setHidden(true);
}

void SnapwellController::adjustViews() {
  // The banner is shifted relative to its present frame, so a second run of adjustViewFrames would
  // shift it again. Without a notch the frames stay as they were built.
  if (isUIAdjusted || !hasNotch()) return;
  isUIAdjusted = true;
  adjustViewFrames();
}

void SnapwellController::adjustViewFrames() {
  const double width = view()->bounds().size.width, height = view()->bounds().size.height;
  auto top = viewTopBar->frame();
  top.size.height = topBarOriginalHeight;
  viewTopBar->setFrame(top);
  auto banner = viewPhotoLimitationWarning->frame();
  // Grows the banner upwards into the notch area: the origin rises by 24 and the height gains 24,
  // so the bottom edge does not move.
  banner.origin.y -= kNotchExtra;
  banner.size.height += kNotchExtra;
  viewPhotoLimitationWarning->setFrame(banner);
  // The album titles move to the bottom, within thumb's reach.
  visualEffectSlideBar->removeFromSuperview();
  visualEffectSlideBar->setFrame(core::Rect::make(0, height - bottomBarHeight, width, bottomBarHeight));
  visualEffectSlideBar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  // Placed above the bottom bar, which covers the same area and would otherwise hide the titles.
  view()->insertSubviewAbove(visualEffectSlideBar, viewBottomBar.get());
  viewbtnImportContainer->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleBottomMargin);
  // The bar lies under the titles, reaching past the screen's rounded bottom edge.
  viewBottomBar->setFrame(core::Rect::make(0, height - bottomBarHeight, width, bottomBarHeight + 15));
}

void SnapwellController::setShadowToView(ui::View& target) {
  target.setBackgroundColor(ui::Color::whiteColor());
  auto& layer = *target.layer();
  layer.setShadowColor(ui::Color::blackColor());
  layer.setShadowOffset({0, 0});
  layer.setShadowOpacity(0.1);
  layer.setShadowRadius(5);
}

// ---- access and loading ----

void SnapwellController::firstTimeAuthorization() { viewAccessContainer->setHidden(true); }

// The panel follows the library's present status and not the argument; the argument decides only
// whether albums are loaded.
void SnapwellController::userAuthorized(bool authorized) {
  lblAllowAccess1->setText("This app cannot access your videos");
  lblAllowAccess2->setText("Please go to Settings and turn on");
  lblAllowAccess3->setText("access to your videos");
  viewAccessContainer->setHidden(accessOrUndecided(photos::Authorization::authorizationStatus()));
  if (authorized) loadMedia();
  if (activityImageLoading->isAnimating()) activityImageLoading->stopAnimating();
}

void SnapwellController::userAccessFirstTime() { loadMedia(); }

void SnapwellController::showEmptyMediaWarning() {
  viewNoPhotos->setHidden(false);
  btnSelectAll->setHidden(true);
}

void SnapwellController::hideEmptyMediaWarning() {
  viewNoPhotos->setHidden(true);
  btnSelectAll->setHidden(false);
}

void SnapwellController::willStartFetchingAssets() {
  // The start is queued on the main thread, and the weak pointer lets the screen close before the
  // block runs.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().async([weak] {
    if (auto self = std::static_pointer_cast<SnapwellController>(weak.lock()))
      self->activityImageLoading->startAnimating();
  });
}

void SnapwellController::didEndStartFetchingAssets() { activityImageLoading->stopAnimating(); }

// Three outcomes: a refusal shows the access panel and stops, an undecided status stops quietly
// until the answer calls in again, and granted access builds the pager. The client's limit and
// image size are read on each successful load.
void SnapwellController::loadMedia() {
  auto status = photos::Authorization::authorizationStatus();
  if (!accessOrUndecided(status)) viewAccessContainer->setHidden(false);
  if (!photoManager || status != photos::AuthorizationStatus::Authorized) return;
  initPagingPhotoGallery();
  if (auto client = pickerControllerDelegate.lock()) {
    iImageLimit = client->maxSelectedMedia();
    imageSize = client->selectedImageSize();
  }
  viewPhotoLimitationWarning->setLimit(iImageLimit);
}

// ---- the pager ----

void SnapwellController::initPagingPhotoGallery() {
  // The connections come before the reload, which asks this object for the page count and the
  // pages.
  slideView->dataSource = as<ui::PagedContainerDataSource>();
  slideView->delegate = as<ui::PagedContainerDelegate>();
  slideView->baseViewController = this;
  slideBarView->titleDelegate = as<ui::SlidingTitleBarDelegate>();
  reloadPagingPhotoGallery();
}

void SnapwellController::reloadPagingPhotoGallery() {
  // Keeps the album on show across a rebuild. With no identifier yet, or one whose album is gone
  // so that the lookup gives -1, the first album is used.
  long start = strCrrntAlbumIdentifier.empty() ? 0 : std::max(0L, getAlbumIndexForAlbumName(strCrrntAlbumIdentifier));
  slideView->resetPreviousIndex();
  buildTitleItems();
  slideView->reloadData();
  // With no albums there is nothing to select: start is 0 and the count is 0.
  if (start < photoManager->getAlbumCount()) {
    slideView->selectIndex(static_cast<int>(start));
    slideBarView->selectIndex(static_cast<int>(start));
  }
}

void SnapwellController::buildTitleItems() {
  slideBarView->normalFont = slideBarView->selectedFont = ui::Font::systemFont(13);
  slideBarView->normalColor = ui::Color::whiteColor();
  slideBarView->selectedColor = kTitleSelectedColor;
  slideBarView->trackerHeight = 1;
  slideBarView->trackerBottomPadding = 1;
  slideBarView->trackerColor = kTitleSelectedColor;
  std::vector<std::string> titles;
  // One title per album in list order, so a title's index can be used as a page index when it is
  // tapped.
  for (const auto& album : photoManager->albumList) titles.push_back(album->getAlbumName());
  slideBarView->setItems(titles, {kTitleItemWidth, kTitleItemHeight});
  arrAlbums = slideBarView->items();
}

int SnapwellController::numberOfPages(ui::PagedContainer&) {
  return photoManager ? static_cast<int>(photoManager->getAlbumCount()) : 0;
}

// Builds the page for one album, places its grid under the top bar and makes it the current page.
// An index without an album yields no page.
std::shared_ptr<ui::ViewController> SnapwellController::pageAtIndex(ui::PagedContainer&, int index) {
  auto album = photoManager->getAlbumModelAtIndex(index);
  if (!album) return nullptr;
  // Refetched before the page receives the album, so it opens with the present content of the
  // library.
  album->refetchItems();
  auto page = pickerStoryboard->albumPage(photoManager, as<MediaCollectionViewDelegate>());
  // The grid exists only once the view is loaded, and the lines below configure it.
  page->loadViewIfNeeded();
  page->view()->setBackgroundColor(ui::Color::clearColor());
  double top = viewTopBar->frame().size.height;
  page->collectionView()->setContentInset({top, kGridSideInset, bottomBarHeight, kGridSideInset});
  // An offset equal to the negative inset puts the first row right below the bar instead of behind
  // it.
  page->collectionView()->setContentOffset({-kGridSideInset, -top});
  // Starts the scroll comparison in currentContentOffset from this resting position.
  prevOffsetY = -top;
  page->albumPicked(album);
  photoManager->currentFetchResult = album->getAssetCollection();
  currentCntrl = page;
  return page;
}

void SnapwellController::switchingFrom(ui::PagedContainer&, int from, int to, double percent) {
  // Progress is reported throughout a swipe; the event is sent only when it is complete.
  if (percent >= 1.0) sendToTracker(&SnapwellEventTrackerDelegate::pickerAlbumChangedBySwipe);
  slideBarView->switchingFrom(from, to, percent);
}

void SnapwellController::didSwitchTo(ui::PagedContainer&, int index) {
  slideBarView->selectIndex(index);
  strCrrntAlbumIdentifier = getAlbumNameForAlbumNo(index);
}

// A cancelled swipe ends on a page too, so title and identifier are set back to it in the same
// way.
void SnapwellController::switchCancelledAt(ui::PagedContainer& container, int index) { didSwitchTo(container, index); }

void SnapwellController::titleBarDidSelectItemAtIndex(int index) {
  sendToTracker(&SnapwellEventTrackerDelegate::pickerAlbumSelected);
  slideView->selectIndex(index);
  // Our container reports no switch for a selection, and the refresh roads find the shown
  // album by this identifier.
  strCrrntAlbumIdentifier = getAlbumNameForAlbumNo(index);
}

// Returns the album's local identifier, not its title. An empty string means no such album, and
// the reload methods read that as the first one.
std::string SnapwellController::getAlbumNameForAlbumNo(long index) const {
  auto album = photoManager ? photoManager->getAlbumModelAtIndex(index) : nullptr;
  return album ? album->localIdentifier : std::string();
}

long SnapwellController::getAlbumIndexForAlbumName(const std::string& identifier) const {
  return photoManager ? photoManager->findAlbumNo(identifier) : -1;
}

std::shared_ptr<MediaCollectionViewController> SnapwellController::getCurrentCollectionViewController() const {
  // Null when no page is shown or the page is of another kind, so callers test the result.
  return std::dynamic_pointer_cast<MediaCollectionViewController>(slideView->currentPage());
}

// Ties the top bar to the grid's scrolling. At offset -100 the bar is 100 high, pulling down to
// -200 stretches it to 200, and scrolling up to 300 leaves it at the minimum of 64, or 88 with a
// notch.
void SnapwellController::currentContentOffset(core::Point offset, ui::ScrollView& scrollView) {
  auto top = viewTopBar->frame();
  top.size.height = std::max(-offset.y, minimumTopBarHeight());
  viewTopBar->setFrame(top);
  auto inset = scrollView.contentInset();
  // While a finger pulls the grid down, a top inset smaller than the full bar grows back with it.
  // At -90.6 the inset becomes 90, and at -150 it stops at 124, or at 148 with a notch. Movement
  // without a finger does not change it.
  if ((scrollView.isDragging() || scrollView.isTracking()) && inset.top < topBarOriginalHeight && offset.y < 0 &&
      offset.y <= prevOffsetY) {
    inset.top = std::min(std::trunc(std::abs(offset.y)), topBarOriginalHeight);
    inset.left = inset.right = kGridSideInset;
    scrollView.setContentInset(inset);
  }
  prevOffsetY = offset.y;
}

// ---- picking ----

void SnapwellController::addPicked(const std::shared_ptr<MediaModel>& model) {
  dicPickedModel.insert(model->getMediaIdentifier(), Media::initMediaWithPHAsset(model->getMediaAsset()));
}

// Follows a tap in the grid, reading the mark to tell which way it went: set means picked, clear
// means unpicked.
void SnapwellController::pickedModel(const std::shared_ptr<MediaModel>& model) {
  sendToTracker(&SnapwellEventTrackerDelegate::pickerAssetSelected);
  const std::string id = model->getMediaIdentifier();
  if (photoManager->dictSelection[id]) {
    if (auto client = pickerControllerDelegate.lock()) {
      // The client is told the count before this item is added. No answer counts as permission.
      auto allowed = client->mediaPickerShouldSelectMediaItem(*this, static_cast<long>(dicPickedModel.size()));
      if (allowed && !*allowed) {
        // After a refusal the mark is taken back, so that it does not claim an item with no record
        // behind it.
        photoManager->dictSelection[id] = false;
        return;
      }
    }
    addPicked(model);
    changeDoneButtonStateForMediaCount(dicPickedModel.size());
    // Reaching the limit starts the import by itself: with a limit of 1, the first tap is enough.
    if (static_cast<long>(dicPickedModel.size()) == iImageLimit) btnDonePressed();
    return;
  }
  dicPickedModel.erase(id);
  changeDoneButtonStateForMediaCount(dicPickedModel.size());
}

// The qualified name is needed: inside the class the plain name finds this method, not the free
// function.
bool SnapwellController::canSelectMedia() { return snapwell::canSelectMedia(dicPickedModel.size(), iImageLimit); }

// Sets one item to the wanted state and acts only on a real change, so repeated calls add no
// second record. The import button is not refreshed here; selectionState does that.
void SnapwellController::updateMediaArrFor(const std::shared_ptr<MediaModel>& model, bool selected) {
  const std::string id = model->getMediaIdentifier();
  bool& mark = photoManager->dictSelection[id];
  if (selected && !mark) {
    mark = true;
    addPicked(model);
  } else if (!selected && mark) {
    mark = false;
    dicPickedModel.erase(id);
  }
}

void SnapwellController::selectionState(long state) {
  // Other values leave the button's title as it is, but the count below is still applied.
  if (state == 0 || state == 1) {
    btnSelectAll->setTitle(state == 0 ? "Select All" : "Deselect All", ui::ControlStateNormal);
    btnSelectAll->setAlpha(1);
    btnSelectAll->setEnabled(true);
  }
  changeDoneButtonStateForMediaCount(dicPickedModel.size());
}

// Takes back a pick from outside the grid. Record and mark are both cleared, and the mark goes
// before the reload so that the redrawn grid can show the new state.
void SnapwellController::deselectItem(const std::string& identifier) {
  dicPickedModel.erase(identifier);
  changeDoneButtonStateForMediaCount(dicPickedModel.size());
  photoManager->dictSelection[identifier] = false;
  if (auto page = getCurrentCollectionViewController()) page->collectionView()->reloadData();
}

bool SnapwellController::mediaExist(const MediaPtr& media) const {
  return media && photoManager && photoManager->mediaExist(media->getMediaIdentifier());
}

// Fades the import button in once something is picked and out at zero. The closure takes the count
// by value and the view weakly, so it depends on neither staying around.
void SnapwellController::changeDoneButtonStateForMediaCount(size_t count) {
  std::weak_ptr<ui::View> container = viewbtnImportContainer;
  ui::View::animate(0.2, [container, count] {
    if (auto c = container.lock()) c->setAlpha(count > 0 ? 1 : 0);
  });
}

void SnapwellController::photosLimitationWarning() { viewPhotoLimitationWarning->photosLimitationWarning(); }

void SnapwellController::resetAnimation() { viewPhotoLimitationWarning->resetAnimation(); }

void SnapwellController::resetSelection() {
  if (photoManager) photoManager->reset();
  if (auto page = getCurrentCollectionViewController()) page->reload();
}

// ---- library changes ----

void SnapwellController::photoLibraryChanged(const photos::ChangePtr&) { reloadAlbumList(); }

void SnapwellController::reloadPhotoCollection(const photos::ChangePtr& change) {
  if (auto page = getCurrentCollectionViewController()) page->photoLibraryDidChange(change);
  // A deletion that leaves every album non-empty comes only this way; a vanished pick must not
  // reach the fetch.
  if (dropVanishedPicks()) changeDoneButtonStateForMediaCount(dicPickedModel.size());
}

// Removes picks whose media has left the library, record and mark together, and tells whether
// there were any.
bool SnapwellController::dropVanishedPicks() {
  bool dropped = false;
  // Walks over a copy of the identifiers, because the loop erases from the collection they come
  // from.
  for (const auto& id : std::vector<std::string>(dicPickedModel.identifiers())) {
    if (photoManager->mediaExist(id)) continue;
    dicPickedModel.erase(id);
    photoManager->dictSelection.erase(id);
    dropped = true;
  }
  return dropped;
}

void SnapwellController::reloadAlbumList() {
  // Vanished picks go first, or the next line would mark them again. The marks are then set from
  // the surviving records.
  dropVanishedPicks();
  for (const auto& id : dicPickedModel.identifiers()) photoManager->dictSelection[id] = true;
  changeDoneButtonStateForMediaCount(dicPickedModel.size());
  reloadPagingPhotoGallery();
}

// Refreshes the shown album after a library notification without rebuilding the pager. An empty or
// unknown identifier falls back to the first album, and with no album nothing is touched.
void SnapwellController::reloadCurrentAlbumModels() {
  long index = strCrrntAlbumIdentifier.empty() ? 0 : std::max(0L, getAlbumIndexForAlbumName(strCrrntAlbumIdentifier));
  auto album = photoManager ? photoManager->getAlbumModelAtIndex(index) : nullptr;
  if (!album) return;
  album->refetchItems();
  if (currentCntrl) {
    currentCntrl->albumModel = album;
    // The page may not have loaded its grid yet.
    if (currentCntrl->collectionView()) currentCntrl->collectionView()->reloadData();
  }
  photoManager->currentFetchResult = album->getAssetCollection();
}

// ---- buttons ----

void SnapwellController::btnDonePressed() {
  // Copied at each press, because the size comes from the client in loadMedia, which can run after
  // the fetch object was made.
  fetch->imageSize = imageSize;
  fetch->btnDonePressed(dicPickedModel.values());
}

void SnapwellController::btnCancelPressed() {
  sendToTracker(&SnapwellEventTrackerDelegate::pickerBackPressed);
  // A client that returns true has closed the picker itself; otherwise, or with no client, the
  // picker dismisses itself.
  if (auto client = pickerControllerDelegate.lock())
    if (client->dismissMediaPicker(*this)) return;
  dismissViewController(true);
}

void SnapwellController::btnCameraPressed() {
  sendToTracker(&SnapwellEventTrackerDelegate::pickerCameraPressed);
  // A capture will become a pick, so the limit and the client's veto are checked before the camera
  // opens and not after something has been shot.
  if (!canSelectMedia()) return photosLimitationWarning();
  if (auto client = pickerControllerDelegate.lock()) {
    auto allowed = client->mediaPickerShouldSelectMediaItem(*this, static_cast<long>(dicPickedModel.size()));
    if (allowed && !*allowed) return;
  }
  // The presenter is shared and can outlive this screen, so the callback must not hold the picker.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  CameraPresenter::sharedInstance()->presentCameraOn(shared_from_this(), [weak](const media::ImagePickerInfo& info) {
    if (auto self = std::static_pointer_cast<SnapwellController>(weak.lock())) self->cameraCaptureFinished(info);
  });
}

void SnapwellController::btnSelectAllPressed() {
  if (auto page = getCurrentCollectionViewController()) page->btnSelectionPressed();
}

void SnapwellController::btnAllowAccessAction() {
  ui::Application::shared().openURL(ui::Application::OpenSettingsURLString);
}

void SnapwellController::touchDown() { addView->setAlpha(0.5); }

void SnapwellController::touchUp() { addView->setAlpha(1); }

// ---- camera captures ----

void SnapwellController::cameraCaptureFinished(const media::ImagePickerInfo& info) {
  // A capture without the device entry counts as taken with the back camera.
  const bool front = media::infoNumber(info, kCaptureDeviceKey).value_or(0) != 0;
  sendToTracker(front ? &SnapwellEventTrackerDelegate::pickerFrontCameraUsed
                      : &SnapwellEventTrackerDelegate::pickerCameraUsed);
  // Movies arrive as a file and photos as an image in memory; anything else is ignored.
  if (media::infoString(info, media::kImagePickerMediaType) == media::kTypeIdentifierMovie) {
    saveCapturedMovie(media::infoString(info, media::kImagePickerMediaURL));
  } else if (auto image = media::infoImage(info, media::kImagePickerOriginalImage)) {
    saveCapturedImage(image);
  }
}

// Stores the movie in the library and then picks the new asset by its identifier. The progress
// overlay goes up here and comes down in capturedMovieSaved.
void SnapwellController::saveCapturedMovie(const std::string& fileURL) {
  const std::string path = media::pathFromURLString(fileURL);
  auto library = photos::PhotoLibrary::shared();
  if (!library) {
    core::log("Camera capture not saved: no photo library");
    // The temporary file goes on this path too, since no later step would remove it.
    return removeCaptureFile(path);
  }
  auto hud = ui::ProgressHUD::showHUDAddedTo(*view(), true);
  hud->setLabelText("Please wait...");
  // The change block writes the new identifier and the completion reads it after this method has
  // returned, so both share one string on the heap.
  auto placeholder = std::make_shared<std::string>();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  library->performChanges(
      [fileURL, placeholder](photos::ChangeRequest& request) {
        auto& creation = request.creationRequestForAssetFromVideo(fileURL);
        creation.creationDate = core::Date::now();
        *placeholder = creation.placeholderForCreatedAsset().localIdentifier;
      },
      [weak, placeholder, path](bool success, std::optional<core::Error> error) {
        // The library holds its own copy now, or the save failed: either way tmp lets it go.
        removeCaptureFile(path);
        if (!success) core::log("Camera capture not saved: {}", error ? error->message : std::string("unknown error"));
        // Views are touched next, so the work moves to the main queue. If the picker has closed by
        // then, the movie stays in the library and nothing is picked.
        core::Queue::main().async([weak, placeholder, success] {
          if (auto self = std::static_pointer_cast<SnapwellController>(weak.lock()))
            self->capturedMovieSaved(success, *placeholder);
        });
      });
}

void SnapwellController::capturedMovieSaved(bool saved, const std::string& placeholder) {
  // Comes before the checks, so the overlay also goes away when the save has failed.
  ui::ProgressHUD::hideHUDForView(*view(), true);
  auto library = photos::PhotoLibrary::shared();
  if (!saved || !library || !photoManager) return;
  // Searches with the picker's own filter, so an item its albums would leave out is not found and
  // cannot become a pick.
  auto found = library->fetchAssetsWithLocalIdentifiers({placeholder}, photoManager->fetchOption().get());
  if (found->empty()) {
    // Saved, but kept out of the catalogue (too short, too large, or a movie in a photo picker).
    viewPhotoLimitationWarning->setMessage(kShortVideoMessage);
    photosLimitationWarning();
    return;
  }
  pickCapturedAsset(found->firstObject(), nullptr);
}

// The photo counterpart of saveCapturedMovie, with no overlay and no file to remove. A failed save
// ends without a message.
void SnapwellController::saveCapturedImage(const std::shared_ptr<ui::Image>& image) {
  auto library = photos::PhotoLibrary::shared();
  if (!library) return;
  auto placeholder = std::make_shared<std::string>();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  library->performChanges(
      [image, placeholder](photos::ChangeRequest& request) {
        auto& creation = request.creationRequestForAssetFromImage(image);
        creation.creationDate = core::Date::now();
        *placeholder = creation.placeholderForCreatedAsset().localIdentifier;
      },
      [weak, placeholder, image](bool success, std::optional<core::Error>) {
        if (!success) return;
        core::Queue::main().async([weak, placeholder, image] {
          auto self = std::static_pointer_cast<SnapwellController>(weak.lock());
          auto library = photos::PhotoLibrary::shared();
          if (!self || !library || !self->photoManager) return;
          // Looked up without the picker's filter, unlike a movie. The image in hand goes along,
          // so the record starts out with its picture.
          auto found = library->fetchAssetsWithLocalIdentifiers({*placeholder}, nullptr);
          if (!found->empty()) self->pickCapturedAsset(found->firstObject(), image);
        });
      });
}

// Makes a saved capture a pick as if it had been tapped: record, mark, button, and the import once
// the limit is reached. The client is not asked again, because btnCameraPressed asked before the
// camera opened.
void SnapwellController::pickCapturedAsset(const photos::AssetPtr& asset, const std::shared_ptr<ui::Image>& image) {
  const std::string id = asset->localIdentifier;
  dicPickedModel.insert(id, image ? Media::initMediaWithPHAsset(asset, image) : Media::initMediaWithPHAsset(asset));
  photoManager->dictSelection[id] = true;
  changeDoneButtonStateForMediaCount(dicPickedModel.size());
  selectCameraAlbum();
  if (static_cast<long>(dicPickedModel.size()) == iImageLimit) btnDonePressed();
}

void SnapwellController::selectCameraAlbum() {
  // Tries two album names in turn, then the first album; -1 from a search leads to the next
  // choice.
  long index = photoManager->findAlbumIndexByName("Camera Roll");
  if (index < 0) index = photoManager->findAlbumIndexByName("All Photos");
  if (index < 0) index = 0;
  // Index 0 is out of range too when there are no albums.
  if (index >= photoManager->getAlbumCount()) return;
  slideView->selectIndex(static_cast<int>(index));
  slideBarView->selectIndex(static_cast<int>(index));
  // Stored by hand, as for a tapped title, because the container reports no switch for a selection
  // made in code.
  strCrrntAlbumIdentifier = getAlbumNameForAlbumNo(index);
}

// ---- the fetch's host ----

void SnapwellController::setDoneEnabled(bool enabled) { addView->setUserInteractionEnabled(enabled); }

void SnapwellController::presentFailureAlert(const FailureAlert& failure) {
  auto alert =
      ui::AlertController::alertControllerWithTitle(failure.title, failure.message, ui::AlertControllerStyle::Alert);
  // The alert's buttons keep their handlers, which hold the fetch weakly, so an answer that comes
  // after the picker has gone does nothing.
  std::weak_ptr<PickedFetch> weakFetch = fetch;
  for (const auto& button : failure.buttons) {
    // Copied out because the failure record is only borrowed for this call, while the tap comes
    // later.
    FailureAnswer answer = button.answer;
    alert->addAction(ui::AlertAction::make(button.title, actionStyle(button), [weakFetch, answer](ui::AlertAction&) {
      if (auto f = weakFetch.lock()) f->answer(answer);
    }));
  }
  presentViewController(alert, true);
}

void SnapwellController::handOver(const std::vector<MediaPtr>& records) {
  if (auto client = pickerControllerDelegate.lock()) client->mediaPickerDidFinishPickingMediaWithInfo(*this, records);
}

// Empties the records and the marks before resetSelection reloads the page, so the grid is redrawn
// with nothing picked. It also works before a photo manager exists.
void SnapwellController::clearSelection() {
  dicPickedModel.clear();
  if (photoManager) photoManager->dictSelection.clear();
  changeDoneButtonStateForMediaCount(0);
  resetSelection();
}

void SnapwellController::cloudMediaUsed() { sendToTracker(&SnapwellEventTrackerDelegate::pickeriCloudMediaUsed); }

}  // namespace snapwell

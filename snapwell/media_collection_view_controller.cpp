/*
 * Shows one album as a thumbnail grid and lets the user pick items from it. Cells and footer are
 * filled from albumModel, while the picked state lives in the photo manager's dictSelection, keyed
 * by media identifier. Taps and the select-all button report to a weakly held delegate, which also
 * decides whether another item may be picked. Scrolling moves a window of cached thumbnails along
 * with the visible rows, and that window must be reset whenever the album's content changes.
 */
#include "snapwell/media_collection_view_controller.h"

#include "platform/core/log.h"
#include "platform/photos/authorization.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/core/queue.h"
#include "platform/photos/photo_library.h"
#include "platform/ui/application.h"
#include "snapwell/album_supplementary_views.h"
#include "snapwell/bundle_image.h"
#include "snapwell/collection_view_cell.h"
#include "snapwell/grid_metrics.h"
#include "snapwell/preheat_window.h"

namespace snapwell {

namespace {

// gridCellSide has its own 10-point gap built in, so the two values must change together.
constexpr double kSpacing = 10;

// Used for the cell requests and for caching alike: a cached thumbnail serves a request only when
// size, mode and options agree. Opportunistic delivery may call the handler more than once, first
// with a rougher image.
photos::ImageRequestOptions thumbnailOptions() {
  photos::ImageRequestOptions options;
  options.deliveryMode = photos::ImageRequestOptions::DeliveryMode::Opportunistic;
  options.networkAccessAllowed = true;
  return options;
}

// Uses find so that a mere lookup adds no entry. Deselecting stores false rather than erasing the
// key, hence the check of the value too.
bool isSelected(const PhotoManager& manager, const std::string& id) {
  auto it = manager.dictSelection.find(id);
  return it != manager.dictSelection.end() && it->second;
}

}  // namespace

std::shared_ptr<MediaCollectionViewController> MediaCollectionViewController::initWithPhotoManager(
    std::shared_ptr<PhotoManager> photoManager, std::weak_ptr<MediaCollectionViewDelegate> delegate) {
  auto page = std::make_shared<MediaCollectionViewController>();
  page->photoManager = std::move(photoManager);
  page->customDelegate = std::move(delegate);
  page->iCount = 0;
  return page;
}

std::shared_ptr<photos::CachingImageManager> MediaCollectionViewController::imageManager() {
  // Created on first use, so a page that never asks for a thumbnail never builds one.
  if (!imageManager_) imageManager_ = photos::CachingImageManager::create(photos::PhotoLibrary::shared());
  return imageManager_;
}

void MediaCollectionViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  selectionStateValue = 0;
  flowLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(view()->bounds(), flowLayout_);
  collectionView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  collectionView_->setBackgroundColor(ui::Color::clearColor());
  collectionView_->registerClass([] { return std::make_shared<CollectionViewCell>(); }, kCollectionViewCellIdentifier);
  collectionView_->registerClassForSupplementaryView(makeAlbumHeaderView, ui::CollectionElementKindSectionHeader,
                                                     kAlbumHeaderIdentifier);
  collectionView_->registerClassForSupplementaryView(makeAlbumFooterView, ui::CollectionElementKindSectionFooter,
                                                     kAlbumFooterIdentifier);
  // shared_from_this works only once a shared_ptr owns the page, as initWithPhotoManager ensures.
  // The two pointers below share that ownership but point at the page's data source and delegate
  // bases.
  auto self = std::static_pointer_cast<MediaCollectionViewController>(shared_from_this());
  collectionView_->dataSource = std::shared_ptr<ui::CollectionViewDataSource>(self, self.get());
  collectionView_->delegate = std::shared_ptr<ui::CollectionViewDelegate>(self, self.get());
  collectionView_->alwaysBounceVertical = true;
  view()->addSubview(collectionView_);
  // getCellSize reads the collection view's frame, so this has to follow its creation.
  flowLayout_->itemSize = getCellSize();
  flowLayout_->sectionInset = {};
  flowLayout_->minimumLineSpacing = flowLayout_->minimumInteritemSpacing = kSpacing;
  // The header's camera control does nothing here, so the header takes no room.
  flowLayout_->footerReferenceSize = {view()->bounds().size.width, 96};
  resetCachedAssets();
}

core::Size MediaCollectionViewController::getCellSize() {
  bool pad = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  double side = gridCellSide(collectionView_ ? collectionView_->frame().size.width : view()->bounds().size.width, pad);
  return {side, side};
}

// Counts the picked items into iCount and returns 1 when all are picked, otherwise 0. With 5 items
// and 4 picked the result is 0. A missing or empty album compares 0 with 0 and gives 1.
long MediaCollectionViewController::getSelectionStateForAlbumModel(const AlbumModel* album) {
  long total = album ? album->getTotalMediaCount() : 0, found = 0;
  for (long i = 0; i < total; ++i)
    if (auto model = album->getMediaModelAtIndex(i); model && isSelected(*photoManager, model->getMediaIdentifier()))
      ++found;
  iCount = found;
  return found == total ? 1 : 0;
}

void MediaCollectionViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Picks may have changed while the page was away, so the state is counted afresh and reported
  // before the cells are reloaded.
  selectionStateValue = getSelectionStateForAlbumModel(albumModel.get());
  if (auto d = customDelegate.lock()) d->selectionState(selectionStateValue);
  collectionView_->reloadData();
}

void MediaCollectionViewController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // updateCachedAssets does nothing without a window, so it is called here, once the view is on
  // screen.
  updateCachedAssets();
}

int MediaCollectionViewController::numberOfItemsInSection(ui::CollectionView&, int) {
  return albumModel ? static_cast<int>(albumModel->getTotalMediaCount()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> MediaCollectionViewController::cellForItemAtIndexPath(ui::CollectionView& cv,
                                                                                              const ui::IndexPath& ip) {
  // The static cast relies on the class registered for this identifier in viewDidLoad.
  auto cell = std::static_pointer_cast<CollectionViewCell>(
      cv.dequeueReusableCellWithReuseIdentifier(kCollectionViewCellIdentifier, ip));
  auto model = albumModel ? albumModel->getMediaModelAtIndex(ip.item) : nullptr;
  if (!model) return cell;
  cell->updateCell(*model);
  auto asset = model->getMediaAsset();
  // The cast drops fractions, so 61.9 s is passed as 61; a missing asset counts as 0.
  cell->lblVideoLength->updateTimeLabel(static_cast<int32_t>(asset ? asset->duration : 0));
  // Everything that is not a photo shows its duration, including audio and unknown types.
  bool photo = model->getMediaType() == 1;
  cell->lblVideoLength->setHidden(photo);
  cell->durationUIView->setHidden(photo);
  if (isSelected(*photoManager, model->getMediaIdentifier())) {
    cell->imgViewOverLay->setImage(mrw_imageWithName("thumb_overlay"));
    cell->imgViewOverLay->setHidden(false);
  } else {
    // Cells are reused, so the overlay left by an earlier picked item has to be hidden explicitly.
    cell->imgViewOverLay->setHidden(true);
  }
  if (!asset) return cell;
  // The image may arrive after the cell was freed or given to another item. The weak pointer
  // covers the first case and the comparison of identifiers the second, so a late thumbnail never
  // lands on the wrong photo.
  std::weak_ptr<CollectionViewCell> weakCell = cell;
  std::string id = asset->localIdentifier;
  imageManager()->requestImageForAsset(asset, kAssetGridThumbnailSize, photos::ImageContentMode::AspectFill,
                                       thumbnailOptions(), [weakCell, id](auto image, const photos::ResultInfo&) {
                                         auto show = [weakCell, id, image] {
                                           auto cell = weakCell.lock();
                                           if (cell && cell->representedAssetIdentifier == id)
                                             cell->setThumbnailImage(image);
                                         };
                                         // The handler makes no assumption about its thread: on
                                         // the main queue the image is set at once, elsewhere the
                                         // work is passed to the main queue, because views may
                                         // only be touched there.
                                         if (core::Queue::isMain())
                                           show();
                                         else
                                           core::Queue::main().async(show);
                                       });
  return cell;
}

// The subviews are found by tag, and the tags are local to each view: 101 is the camera control in
// the header but the count label in the footer. A missing tag or a different type gives null and
// that part is skipped.
std::shared_ptr<ui::CollectionReusableView> MediaCollectionViewController::viewForSupplementaryElementOfKind(
    ui::CollectionView& cv, const std::string& kind, const ui::IndexPath& ip) {
  if (kind == ui::CollectionElementKindSectionHeader) {
    auto header = cv.dequeueReusableSupplementaryViewOfKind(kind, kAlbumHeaderIdentifier, ip);
    if (auto camera = std::dynamic_pointer_cast<ui::Control>(header->viewWithTag(101)))
      camera->addTarget(this, "btnCameraPressed:", ui::ControlEventTouchUpInside,
                        [this](ui::Control&, const ui::Event*) { btnCameraPressed(); });
    return header;
  }
  auto footer = cv.dequeueReusableSupplementaryViewOfKind(kind, kAlbumFooterIdentifier, ip);
  if (auto counts = std::dynamic_pointer_cast<ui::Label>(footer->viewWithTag(101))) counts->setText(getFormattedText());
  if (auto settings = std::dynamic_pointer_cast<ui::Button>(footer->viewWithTag(103))) {
    settings->setCornerRadius(5);
    settings->addTarget(this, "openSettings", ui::ControlEventTouchUpInside,
                        [this](ui::Control&, const ui::Event*) { openSettings(); });
  }
  if (auto notice = footer->viewWithTag(102)) {
    notice->setBackgroundColor(ui::Color::clearColor());
    // The notice concerns limited library access, so any other status hides it.
    if (photos::Authorization::authorizationStatusForAccessLevel(photos::AccessLevel::ReadWrite) !=
        photos::AuthorizationStatus::Limited)
      notice->setHidden(true);
  }
  return footer;
}

std::string MediaCollectionViewController::getFormattedText() const {
  if (!albumModel) return albumCountText(0, 0);
  return albumCountText(albumModel->getMediaCountForType(1), albumModel->getMediaCountForType(2));
}

void MediaCollectionViewController::openSettings() {
  ui::Application::shared().openURL(ui::Application::OpenSettingsURLString);
}

// Toggles the tapped item. Only a new pick asks the delegate for permission, so an item can still
// be deselected at the limit. Without a delegate there is no limit.
void MediaCollectionViewController::didSelectItemAtIndexPath(ui::CollectionView& cv, const ui::IndexPath& ip) {
  auto model = albumModel ? albumModel->getMediaModelAtIndex(ip.item) : nullptr;
  if (!model) return;
  bool wanted = !isSelected(*photoManager, model->getMediaIdentifier());
  if (auto asset = model->getMediaAsset()) core::log("Media Identifier {}", asset->uniformTypeIdentifier);
  auto delegate = customDelegate.lock();
  if (wanted && delegate && !delegate->canSelectMedia()) {
    delegate->showLimitaionWarning();
  } else {
    // Stored before the delegate is told, so pickedModel already sees the new state.
    photoManager->dictSelection[model->getMediaIdentifier()] = wanted;
    if (delegate) delegate->pickedModel(model);
  }
  // Runs after a refusal as well, redrawing the cell from the unchanged selection.
  cv.reloadItemsAtIndexPaths({ip});
}

// State 0 selects everything and becomes 1; state 1 deselects everything and becomes 0. Other
// values are ignored.
void MediaCollectionViewController::btnSelectionPressed() {
  if (selectionStateValue != 0 && selectionStateValue != 1) return;
  bool select = selectionStateValue == 0;
  selectMedia(select);
  selectionStateValue = select ? 1 : 0;
  if (auto d = customDelegate.lock()) d->selectionState(selectionStateValue);
}

// The delegate carries out each change; this method neither writes dictSelection nor asks
// canSelectMedia. Without a delegate the loop ends at once and only the reload remains.
void MediaCollectionViewController::selectMedia(bool select) {
  auto delegate = customDelegate.lock();
  long total = albumModel ? albumModel->getTotalMediaCount() : 0;
  for (long i = 0; i < total && delegate; ++i)
    if (auto model = albumModel->getMediaModelAtIndex(i)) delegate->updateMediaArrFor(model, select);
  if (collectionView_) collectionView_->reloadData();
}

void MediaCollectionViewController::albumPicked(std::shared_ptr<AlbumModel> album) {
  // The cached thumbnails belong to the old album, so they are dropped before the new one takes
  // its place. The view may not be loaded yet, hence the null check below.
  resetCachedAssets();
  albumModel = std::move(album);
  if (collectionView_) collectionView_->reloadData();
}

void MediaCollectionViewController::photoLibraryDidChange(const photos::ChangePtr& change) {
  auto album = albumModel;
  // Details exist only if the change touched this album's fetch result; otherwise a plain reload
  // is enough.
  if (change && album && change->changeDetailsForFetchResult(album->getAssetCollection())) {
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    core::Queue::main().async([weak] {
      auto self = std::static_pointer_cast<MediaCollectionViewController>(weak.lock());
      if (!self) return;
      // Refetching comes first so that the reload counts the new items. The caching window is
      // reset because the same index paths may now stand for other assets.
      if (self->albumModel) self->albumModel->refetchItems();
      if (self->collectionView_) self->collectionView_->reloadData();
      self->resetCachedAssets();
    });
    return;
  }
  if (collectionView_) collectionView_->reloadData();
}

void MediaCollectionViewController::reload() {
  // The photo manager supplies a fresh model for the same album; without an album there is nothing
  // to replace.
  albumModel = albumModel ? photoManager->newAlbumModelForOldModel(albumModel) : nullptr;
  if (collectionView_) collectionView_->reloadData();
}

void MediaCollectionViewController::scrollViewDidScroll(ui::ScrollView& scroll) {
  // Called for every scroll step, which stays cheap because small moves return early from
  // updateCachedAssets.
  updateCachedAssets();
  if (auto d = customDelegate.lock()) d->currentContentOffset(scroll.contentOffset(), scroll);
}

// Paths without a model or an asset are left out, so the result can be shorter than the input.
std::vector<photos::AssetPtr> MediaCollectionViewController::assetsAtIndexPaths(
    const std::vector<ui::IndexPath>& paths) const {
  std::vector<photos::AssetPtr> assets;
  for (const auto& ip : paths)
    if (auto model = albumModel ? albumModel->getMediaModelAtIndex(ip.item) : nullptr; model && model->getMediaAsset())
      assets.push_back(model->getMediaAsset());
  return assets;
}

void MediaCollectionViewController::updateCachedAssets() {
  if (!isViewLoaded() || !view()->window() || !collectionView_) return;
  collectionView_->layoutIfNeeded();  // the layout answers for the rows only once laid out
  auto bounds = collectionView_->bounds();
  auto preheat = preheatRect(bounds);
  // The previous window is kept on this return, so small scrolls add up: with a 400-point
  // viewport, steps of 50 pass the threshold of about 133 on the third.
  if (!preheatMovedEnough(previousPreheatRect, preheat, bounds.size.height)) return;
  std::vector<ui::IndexPath> added, removed;
  // Makes a callback that appends the index paths in a strip to the given vector. It holds that
  // vector by reference, so it must not outlive added and removed.
  auto collect = [this](std::vector<ui::IndexPath>& into) {
    return [this, &into](const core::Rect& strip) {
      if (auto paths = aapl_indexPathsForElementsInRect(*collectionView_, strip))
        into.insert(into.end(), paths->begin(), paths->end());
    };
  };
  // Moving the window from 0..800 to 300..1100 gives 0..300 as removed and 800..1100 as added; the
  // overlap keeps its cached images untouched.
  computeDifferenceBetweenRect(previousPreheatRect, preheat, collect(removed), collect(added));
  auto options = thumbnailOptions();
  auto mode = photos::ImageContentMode::AspectFill;
  // Size, mode and options must match those in cellForItemAtIndexPath, or the cached images would
  // not serve its requests.
  if (auto assets = assetsAtIndexPaths(added); !assets.empty())
    imageManager()->startCachingImagesForAssets(assets, kAssetGridThumbnailSize, mode, options);
  if (auto assets = assetsAtIndexPaths(removed); !assets.empty())
    imageManager()->stopCachingImagesForAssets(assets, kAssetGridThumbnailSize, mode, options);
  previousPreheatRect = preheat;
}

// Cache and window are cleared together. If the old rectangle stayed, the next update would take
// its rows for cached and skip them. The member is read directly so that a reset does not create
// the image manager.
void MediaCollectionViewController::resetCachedAssets() {
  if (imageManager_) imageManager_->stopCachingImagesForAllAssets();
  previousPreheatRect = {};
}

}  // namespace snapwell

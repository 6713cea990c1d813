/*
 * Drives the strip of picked media as its own data source, layout delegate and reorder delegate.
 * Cells are filled from the list shared with the owner, and thumbnails arrive later through a
 * replaceable requester. During a drag, selectedMediaCellIndex tracks where the lifted item now
 * stands: the lift sets it, each move shifts the list from it, and the drop reloads the cells. The
 * cross button only passes an identifier to the owner; the list is not changed here.
 */
#include "snapwell/selected_media_collection_view.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/photos/image_manager.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"
#include "snapwell/bundle_image.h"

namespace snapwell {

namespace {

constexpr core::Size kThumbnailPixels{200, 200};

// The default requester: the platform's image manager, a fast preview first, from the cloud
// when need be.
SelectedMediaCollectionView::ThumbnailRequester libraryRequester() {
  return [](const photos::AssetPtr& asset, std::function<void(std::shared_ptr<ui::Image>)> deliver) {
    photos::ImageRequestOptions options;
    // Opportunistic delivery can call back more than once, first with a rough image and then with
    // a better one, so the receiver must accept repeats.
    options.deliveryMode = photos::ImageRequestOptions::DeliveryMode::Opportunistic;
    options.networkAccessAllowed = true;
    photos::ImageManager::defaultManager()->requestImageForAsset(
        asset, kThumbnailPixels, photos::ImageContentMode::AspectFill, options,
        [deliver](std::shared_ptr<ui::Image> image, const photos::ResultInfo&) {
          // An empty result is dropped, so a preview already on show is not wiped by a later
          // failure.
          if (!image) return;
          // The receiver touches views, so it must run on the main queue. When already there it is
          // called at once, possibly before the request call has returned.
          if (core::Queue::isMain())
            deliver(image);
          else
            core::Queue::main().async([deliver, image] { deliver(image); });
        });
  };
}

// Two is the least width, not the greatest: 5 gives "05" and 100 stays "100". Sixteen bytes hold
// the longest int32_t with its sign and terminator.
std::string twoDigits(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

SelectedMediaCollectionView::SelectedMediaCollectionView(const core::Rect& frame,
                                                         std::shared_ptr<ui::CollectionViewLayout> layout)
    : ui::CollectionView(frame, std::move(layout)) {}

std::shared_ptr<SelectedMediaCollectionView> SelectedMediaCollectionView::initWithCoder(const core::Rect& frame) {
  auto layout = std::make_shared<QBReorderableCollectionViewFlowLayout>();
  layout->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
  auto tray = std::make_shared<SelectedMediaCollectionView>(frame, layout);
  // Called here and not in the constructor, because setUp uses shared_from_this, which needs a
  // shared owner to exist already.
  tray->setUp();
  return tray;
}

// Leaves the data source, the cell registration and the requester unset, so a caller who wants
// cells must supply them.
std::shared_ptr<SelectedMediaCollectionView> SelectedMediaCollectionView::initWithFrame(const core::Rect& frame) {
  auto tray = std::make_shared<SelectedMediaCollectionView>(frame, std::make_shared<ui::CollectionViewFlowLayout>());
  tray->setBackgroundColor(ui::Color::redColor());
  return tray;
}

void SelectedMediaCollectionView::registerNib() {
  ui::Nib::registerNib("SelectedMediaCollectionView",
                       [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
                         return {initWithCoder(core::Rect::make(0, 0, ui::Screen::main().bounds().size.width, 80))};
                       });
}

void SelectedMediaCollectionView::setUp() {
  auto self = std::static_pointer_cast<SelectedMediaCollectionView>(shared_from_this());
  // The data source is held weakly, so a tray that points at itself does not keep itself alive.
  dataSource = std::static_pointer_cast<ui::CollectionViewDataSource>(self);
  delegate = std::static_pointer_cast<ui::CollectionViewDelegate>(self);
  // The cell's interface file, also when the tray comes before the picker's storyboard.
  if (!ui::Nib::exists(kSelectedMediaCellIdentifier)) SelectedMediaCellCollectionViewCell::registerNib();
  // The maker runs when the tray needs a fresh cell. Its class must match the static cast in
  // cellForItemAtIndexPath, which does not check it.
  registerClass(
      [] {
        auto views = ui::Nib::instantiate(kSelectedMediaCellIdentifier);
        return views.empty() ? nullptr : std::dynamic_pointer_cast<ui::CollectionViewCell>(views.front());
      },
      kSelectedMediaCellIdentifier);
  alwaysBounceHorizontal = true;
  selectedMediaCellIndex = -1;
  // A device that cannot tell its idiom counts as a phone.
  bool pad = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  // The side is a share of the screen width, not of the tray's frame, and is worked out once here.
  // A 375 point phone gives 375 * 60 / 320 = 70.3125; a 1024 point pad gives 1024 * 92 / 768 =
  // 122.67.
  double side = ui::Screen::main().bounds().size.width * (pad ? 92.0 / 768.0 : 60.0 / 320.0);
  szMusicCell = {side, side};
  thumbnailRequester = libraryRequester();
}

// Counts, sizes and cells ------------------------------------------------------------------------

long SelectedMediaCollectionView::getNumberOfCollectionViewCell() { return itemCount(); }

int SelectedMediaCollectionView::numberOfItemsInSection(ui::CollectionView&, int) {
  // Remembers the count just reported, because sizeForItemAtIndexPath compares against this figure
  // and not against the live list.
  intLastActiveCellIndex = getNumberOfCollectionViewCell();
  return static_cast<int>(intLastActiveCellIndex);
}

std::optional<core::Size> SelectedMediaCollectionView::sizeForItemAtIndexPath(ui::CollectionView&,
                                                                              ui::CollectionViewLayout&,
                                                                              const ui::IndexPath& ip) {
  if (ip.item > intLastActiveCellIndex) return core::Size{1, 1};
  return szMusicCell;
}

std::optional<core::EdgeInsets> SelectedMediaCollectionView::insetForSectionAtIndex(ui::CollectionView&,
                                                                                    ui::CollectionViewLayout&, int) {
  return core::EdgeInsets{5, 10, 5, 10};
}

std::optional<double> SelectedMediaCollectionView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                       ui::CollectionViewLayout&, int) {
  // No spacing is needed: the cell's own layout ends the thumbnail a third of the cross button's
  // side before the right edge, and that makes the gap.
  return 0.0;
}

std::shared_ptr<ui::CollectionViewCell> SelectedMediaCollectionView::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                                            const ui::IndexPath& ip) {
  auto cell = std::static_pointer_cast<SelectedMediaCellCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifier(kSelectedMediaCellIdentifier, ip));
  // The list belongs to the owner too and may have shrunk since the count was reported, so a path
  // past its end gets the cell unfilled instead of reading outside the vector.
  if (!cell || ip.item >= itemCount()) return cell;
  const MediaPtr& media = (*selectedMedia_)[static_cast<size_t>(ip.item)];
  cell->selectedCellContainerView->layer()->setMasksToBounds(true);
  cell->selectedCellContainerView->layer()->setCornerRadius(3);
  cell->viewMediaDuration->setClipsToBounds(true);
  cell->imgViewMedia->setContentMode(ui::ContentMode::ScaleAspectFill);
  cell->selectedCellContainerView->layer()->setBorderColor(ui::Color::whiteColor());
  // Clears the frame that canMoveItemAtIndexPath draws on a lifted cell; the reload after a drop
  // comes through here.
  cell->selectedCellContainerView->layer()->setBorderWidth(0);
  cell->setHidden(false);

  // Set before the type is looked at, since the video branch does not set it: a cell reused from a
  // photo would otherwise keep its clear background.
  cell->viewMediaDuration->setBackgroundColor(ui::Color::patternImage(mrw_imageWithName("shadow2")));
  auto asset = media ? media->getAsset() : nullptr;
  // The fraction is cut off, not rounded: 65.9 seconds become 65 and show as "01:05". A missing
  // asset counts as 0.
  cell->selectedAssetDuartion->updateTimeLabel(static_cast<int32_t>(asset ? asset->duration : 0));
  if (media && media->getMediaType() == 1) {
    cell->imgViewMediaType->layer()->setOpacity(0);
    cell->viewMediaDuration->setBackgroundColor(ui::Color::clearColor());
    // Must follow updateTimeLabel, which would otherwise put a time back on a photo.
    cell->selectedAssetDuartion->setText("");
  } else {
    cell->imgViewMediaType->layer()->setOpacity(1);
  }

  // Set before the thumbnail is requested, because the delivery compares this field with the
  // identifier it was asked for.
  cell->selectedAssetID = media ? media->getMediaIdentifier() : std::string();
  std::weak_ptr<SelectedMediaCollectionView> weakSelf =
      std::static_pointer_cast<SelectedMediaCollectionView>(shared_from_this());
  // The tray holds its cells, so the callback holds the tray weakly. The owner is looked up at the
  // tap, so one set after the cells were made is still reached.
  cell->crossBtnEvent = [weakSelf](const std::string& identifier) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto owner = self->customDelegate.lock()) owner->deselectItem(identifier);
  };
  // Removes the previous item's picture from a reused cell. It has to come before the request, or
  // an image delivered at once would be erased.
  cell->imgViewMedia->setImage(nullptr);
  if (media) requestThumbnail(cell, *media);
  return cell;
}

void SelectedMediaCollectionView::requestThumbnail(const std::shared_ptr<SelectedMediaCellCollectionViewCell>& cell,
                                                   const Media& media) {
  auto asset = media.getAsset();
  if (!asset || !thumbnailRequester) return;
  // A reused cell may show another item by the time a thumbnail arrives: it must match.
  std::weak_ptr<SelectedMediaCellCollectionViewCell> weakCell = cell;
  std::string identifier = media.getMediaIdentifier();
  thumbnailRequester(asset, [weakCell, identifier](std::shared_ptr<ui::Image> image) {
    auto cell = weakCell.lock();
    if (cell && cell->selectedAssetID == identifier) cell->imgViewMedia->setImage(std::move(image));
  });
}

// Taps and moves ----------------------------------------------------------------------------------

void SelectedMediaCollectionView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
  selectedMediaCellNo(ip.item);
}

// Makes an item the active one and redraws. An index past the end, or the one already active,
// changes nothing and saves the reload.
void SelectedMediaCollectionView::selectedMediaCellNo(long index) {
  if (index >= itemCount() || index == selectedMediaCellIndex) return;
  selectedMediaCellIndex = index;
  reloadData();
}

// Moves one item and shifts those between; it does not exchange two. The second index is the
// item's final position: in A B C D, moving 0 to 2 erases A, leaving B C D, and inserts it at 2,
// giving B C A D. If either index is outside the list, nothing happens.
void SelectedMediaCollectionView::swapMusicPropertyFirstIndex(long first, long second) {
  if (std::max(first, second) >= itemCount() || std::min(first, second) < 0) return;
  core::log("{}  {}", first, second);
  auto& list = *selectedMedia_;
  MediaPtr moving = list[static_cast<size_t>(first)];
  list.erase(list.begin() + first);
  // After the erase the list is one shorter, so the largest accepted index equals its size and
  // appends.
  list.insert(list.begin() + second, std::move(moving));
}

// Answers whether an item may be lifted and prepares the drag: the cell gets its frame, and the
// index is stored as the place willMoveToIndexPath moves from.
std::optional<bool> SelectedMediaCollectionView::canMoveItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
  if (ip.item >= itemCount()) return false;
  if (auto cell = std::dynamic_pointer_cast<SelectedMediaCellCollectionViewCell>(cellForItemAtIndexPath(ip)))
    cell->selectedCellContainerView->layer()->setBorderWidth(1.5);  // the lifted snapshot shows a white frame
  selectedMediaCellIndex = ip.item;
  return true;
}

std::optional<bool> SelectedMediaCollectionView::canMoveToIndexPath(ui::CollectionView&, const ui::IndexPath&,
                                                                    const ui::IndexPath& to) {
  return to.item < itemCount();
}

// Shifts the list while the finger is still dragging. The source is the stored index, not the path
// given, and it advances with each step: lifting A in A B C and passing 1 then 2 moves 0 to 1,
// giving B A C, then 1 to 2, giving B C A.
void SelectedMediaCollectionView::willMoveToIndexPath(ui::CollectionView&, const ui::IndexPath& from,
                                                      const ui::IndexPath& to) {
  if (from.item == to.item) return;
  swapMusicPropertyFirstIndex(selectedMediaCellIndex, to.item);
  selectedMediaCellIndex = to.item;
}

void SelectedMediaCollectionView::didBeginDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                  const ui::IndexPath& ip) {
  if (ip.item < itemCount() && ip.item != selectedMediaCellIndex) selectedMediaCellIndex = ip.item;
}

void SelectedMediaCollectionView::didEndDraggingItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                const ui::IndexPath& ip) {
  deselectItemAtIndexPath(ip, false);
  selectedMediaCellIndex = ip.item;
  // Refills the cells from the reordered list, which also takes the lifted cell's frame away.
  reloadData();
}

// The duration text ----------------------------------------------------------------------------------

std::string SelectedMediaCollectionView::setTime(int32_t seconds) {
  int32_t hours = seconds / 3600;
  int32_t minutes = (seconds % 3600) / 60;
  int32_t rest = seconds % 60;
  // Hours are tested first, so 3600 gives "01:00:00" although its minutes are zero. 3725 splits
  // into 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05".
  if (hours != 0) return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(rest);
  if (minutes > 0) return twoDigits(minutes) + ":" + twoDigits(rest);
  return twoDigits(rest) + " s";
}

}  // namespace snapwell

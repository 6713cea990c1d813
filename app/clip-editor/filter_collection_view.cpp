/*
 * Shows one category's filters as a horizontal strip of cells. A cell of row 1 or above takes its
 * filter image from the documents folder, or downloads it and saves it there; customDelegate turns
 * that image into the thumbnail on show. A cell can be selected once its image is present, and row
 * 0, which has none, at once. A selection goes to the delegate and then reloads the strip, which
 * redraws the highlight. Cells are reused, so a pending load is cancelled on reuse and the per-row
 * state is reset each time a cell is configured.
 */
#include "app/clip-editor/filter_collection_view.h"

#include <filesystem>

#include "app/clip-editor/category_collection_view.h"
#include "app/clip-editor/filter_catalogue.h"
#include "app/clip-editor/filter_images.h"
#include "app/clip-editor/filter_naming.h"
#include "app/services/app_bundle.h"
#include "app/services/player_frame_source.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

ui::Color named(const char* name, ui::Color fallback) { return AppBundle::color(name).value_or(fallback); }

std::shared_ptr<ui::Image> shown(const reelforge::Image& image) {
  return image ? imageFromPixelBuffer(image) : nullptr;
}

}  // namespace

// ---- FilterCollectionViewCell ----

void FilterCollectionViewCell::registerNib() {
  // Each strip's initialize() comes through here, so the nib is registered only if it is not there
  // yet.
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<FilterCollectionViewCell>();
    cell->setFrame({0, 0, 70, 100});
    auto image = std::make_shared<ui::ImageView>(core::Rect{0, 0, 70, 76});
    image->setContentMode(ui::ContentMode::ScaleAspectFill);
    image->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    auto label = std::make_shared<ui::Label>(core::Rect{0, 76, 70, 24});
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFont(12, ui::FontWeight::Medium));
    label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    cell->contentView()->addSubview(image);
    cell->contentView()->addSubview(label);
    // The content view owns the two views and the cell refers to them weakly, which is why its
    // methods lock them before use.
    cell->imgView = image;
    cell->lblName = label;
    return {cell};
  });
}

void FilterCollectionViewCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Medium);
  spinner->setFrame(bounds());
  spinner->setTintColor(ui::Color::white(1.0, 0.5));
  // Must follow setFrame(), which moves the centre too. In the 70 by 100 cell the spinner would
  // sit at y 50; the image's centre, y 38, keeps it clear of the label.
  if (auto image = imgView.lock()) spinner->setCenter(image->center());
  // The cell keeps no member for the spinner; activityIndicator() finds it by this tag.
  spinner->setTag(kActivityIndicatorTag);
  spinner->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  spinner->startAnimating();
  contentView()->addSubview(spinner);
}

void FilterCollectionViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  if (auto image = imgView.lock()) image->setClipsToBounds(true);
  // The transform is set outright rather than added to the last one, so repeated layout passes
  // leave the scale at 0.6.
  if (auto spinner = activityIndicator()) spinner->setTransform(core::AffineTransform::makeScale(0.6, 0.6));
}

void FilterCollectionViewCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  // Loads are keyed by the cell's address. Without the cancel, the image of the old row could
  // arrive in a cell that now shows another. `loader` is null until the cell has started its first
  // load.
  if (loader) loader->cancel(this);
  hideActivityIndicator();
}

std::shared_ptr<ui::ActivityIndicatorView> FilterCollectionViewCell::activityIndicator() const {
  return std::dynamic_pointer_cast<ui::ActivityIndicatorView>(contentView()->viewWithTag(kActivityIndicatorTag));
}

void FilterCollectionViewCell::showActivityIndicator() {
  if (auto spinner = activityIndicator()) {
    spinner->setHidden(false);
    spinner->startAnimating();
  }
}

void FilterCollectionViewCell::hideActivityIndicator() {
  if (auto spinner = activityIndicator()) {
    spinner->stopAnimating();
    spinner->setHidden(true);
  }
}

// ---- FilterCollectionView ----

std::shared_ptr<FilterCollectionView> FilterCollectionView::make(const core::Rect& frame) {
  auto strip = std::make_shared<FilterCollectionView>(frame);
  // Kept out of the constructor because it calls shared_from_this(), which works only once a
  // shared_ptr owns the strip.
  strip->initialize();
  return strip;
}

FilterCollectionView::FilterCollectionView(const core::Rect& frame)
    : ui::CollectionView(frame, std::make_shared<ui::CollectionViewFlowLayout>()) {}

void FilterCollectionView::initialize() {
  showsHorizontalScrollIndicator = false;
  showsVerticalScrollIndicator = false;
  intSelectedCell = 0;
  auto self = std::static_pointer_cast<FilterCollectionView>(shared_from_this());
  // The strip is its own data source and delegate. The aliasing constructor gives a pointer of the
  // interface's type that shares the strip's ownership count, where a new shared_ptr from the raw
  // pointer would delete the strip a second time.
  dataSource = std::shared_ptr<ui::CollectionViewDataSource>(self, self.get());
  delegate = std::shared_ptr<ui::CollectionViewDelegate>(self, self.get());
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
  FilterCollectionViewCell::registerNib();
  registerClass(
      [] {
        auto views = ui::Nib::instantiate(FilterCollectionViewCell::kNib);
        return views.empty() ? nullptr : std::dynamic_pointer_cast<ui::CollectionViewCell>(views.front());
      },
      FilterCollectionViewCell::kReuseIdentifier);
  setCollectionViewLayout(layout);
  registerClass([] { return std::make_shared<ui::CollectionViewCell>(); }, "cellIdentifier");
}

// A loader set on the strip takes precedence over the process-wide one.
net::ImageLoader& FilterCollectionView::loader() { return imageLoader ? *imageLoader : net::ImageLoader::shared(); }

std::optional<std::string> FilterCollectionView::documentsPathForFileName(const std::string& name) {
  return core::safeJoin(core::Paths::documents() + "/Filters", name);
}

void FilterCollectionView::saveImageDirectory(const reelforge::Image& image, const std::string& name) {
  // If the name cannot be joined to the folder, the image is not saved and will be downloaded
  // again next time.
  if (auto path = documentsPathForFileName(name)) saveFilterImageFile(image, *path);
}

std::optional<std::string> FilterCollectionView::getPathForFilterImage(int64_t category, int64_t row) {
  auto base = FilterCatalogue::shared()->filterURL();
  if (!base) return std::nullopt;
  return filterImageAddress(*base, category, row);
}

core::Size FilterCollectionView::getCellSize() const {
  double screenWidth = ui::Screen::main().bounds().size.width;
  // A screen 375 wide gives (375 - 60) / 4.5 = 70, and a height of 70 * 10 / 7 = 100, the size the
  // nib is built with.
  double width = isTabletIdiom() ? (screenWidth - 175) / 7.5 : (screenWidth - 60) / 4.5;
  core::Size size{width, width * 10 / 7};
  core::log("FILTER CELL {} {}", size.width, size.height);
  return size;
}

void FilterCollectionView::scrollToLastSelectedFilter() {
  // The remembered row may lie beyond the list once the cell count has shrunk: with 7 cells the
  // last row is 6, so row 7 is ignored.
  if (!lastSelectedPath || lastSelectedPath->row() >= intNumberOfCell) return;
  core::log("Scroll to last filter: {} cells, row {}", intNumberOfCell, lastSelectedPath->row());
  scrollToItemAtIndexPath(*lastSelectedPath, ui::CollectionViewScrollPosition::CenteredHorizontally, false);
}

void FilterCollectionView::selectFilterNo(int64_t row) {
  // Takes the same path as a tap and so has the same limits: nothing is selected if the row has no
  // cell at the moment or its image has not arrived.
  didSelectItemAtIndexPath(*this, ui::IndexPath::forItem(static_cast<int>(row), 0));
}

int FilterCollectionView::numberOfItemsInSection(ui::CollectionView&, int) { return static_cast<int>(intNumberOfCell); }

void FilterCollectionView::showFilterImage(FilterCollectionViewCell& cell, int64_t row, const reelforge::Image& image) {
  // The flag that makes the cell selectable is set even when no delegate is there to draw the
  // thumbnail; the cell then keeps the picture it had.
  cell.downloadDone = true;
  cell.hideActivityIndicator();
  cell.filterImage = image;
  auto target = customDelegate.lock();
  if (auto view = cell.imgView.lock(); view && target)
    view->setImage(shown(target->getThumbnailForFilterIndex(row, image)));
}

void FilterCollectionView::configureFilterRow(const std::shared_ptr<FilterCollectionViewCell>& cell, int64_t row) {
  // Replaces whatever the reused cell showed for its previous row until the right image is ready.
  if (auto view = cell->imgView.lock()) view->setImage(AppBundle::image("overlay_placeholder"));
  std::string name = filterImageFileName(intCategory, row);
  auto path = documentsPathForFileName(name);
  if (path && std::filesystem::exists(*path)) {
    if (auto image = readFilterImageFile(*path)) {
      showFilterImage(*cell, row, image);
      return;
    }
    // A file that does not decode would count as present forever and draw nothing: fetch it again.
    core::log("Filter image {} does not decode; fetching it again", name);
    std::error_code ec;
    // The error_code form does not throw, so a file that cannot be removed does not stop the
    // download below.
    std::filesystem::remove(*path, ec);
  }
  cell->showActivityIndicator();
  auto address = getPathForFilterImage(intCategory, row);
  auto url = address ? core::URL::fromString(*address) : std::nullopt;
  if (!url) return;  // no base address yet: the spinner stays until the cell is configured again
  // Remembers the loader that gets the request, so that prepareForReuse() cancels with the same
  // one even if imageLoader is changed later.
  cell->loader = &loader();
  // Weak references, so a pending download keeps neither the cell nor the strip alive.
  std::weak_ptr<FilterCollectionViewCell> weakCell = cell;
  std::weak_ptr<FilterCollectionView> weakSelf = std::static_pointer_cast<FilterCollectionView>(shared_from_this());
  // `name` and `row` are captured by value: the file is saved under the category in force when the
  // load began, even if intCategory has changed since.
  loader().load(cell.get(), *url, {.retryFailed = true},
                [weakCell, weakSelf, row, name](std::shared_ptr<const net::LoadedImage> loaded,
                                                const std::optional<net::TaskError>&) {
                  auto cell = weakCell.lock();
                  auto self = weakSelf.lock();
                  // After a failure the spinner stays and downloadDone remains false, so the cell
                  // cannot be selected. The next time the row is configured it tries again, which
                  // retryFailed allows.
                  if (!cell || !self || !loaded) return;
                  auto image = pixelsFromLoadedImage(*loaded);
                  if (!image) return;
                  self->showFilterImage(*cell, row, image);
                  saveImageDirectory(image, name);
                });
}

std::shared_ptr<ui::CollectionViewCell> FilterCollectionView::cellForItemAtIndexPath(ui::CollectionView&,
                                                                                     const ui::IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<FilterCollectionViewCell>(
      dequeueReusableCellWithReuseIdentifier(FilterCollectionViewCell::kReuseIdentifier, ip));
  if (!cell) return std::make_shared<ui::CollectionViewCell>();
  // Reset before configureFilterRow(), which sets both again at once when the image is already on
  // disk; clearing them afterwards would make a ready cell unselectable.
  cell->downloadDone = false;
  cell->filterImage = nullptr;
  int64_t row = ip.row();
  auto target = customDelegate.lock();
  if (row >= 1) {
    configureFilterRow(cell, row);
  } else if (auto view = cell->imgView.lock()) {
    cell->hideActivityIndicator();
    if (intCategory == kGlitchCategory) {
      view->setImage(AppBundle::image("glitchAsset"));
    } else {
      // Row 0 stands for no filter, so the delegate gets a null image for its thumbnail.
      view->setImage(target ? shown(target->getThumbnailForFilterIndex(0, nullptr)) : nullptr);
    }
  }
  if (auto view = cell->imgView.lock()) view->setClipsToBounds(true);
  if (auto label = cell->lblName.lock()) {
    label->setText(target ? target->getFilterNameForIndex(row) : std::string());
    bool selected = row == intSelectedCell;
    label->setBackgroundColor(named(selected ? "Color_Text_Title" : "Color_W_5", ui::Color::white(0.9)));
    label->setTextColor(named(selected ? "Color_filter_select" : "Color_Text_Title", ui::Color::blackColor()));
  }
  cell->setCornerRadius(10);
  cell->setClipsToBounds(true);
  return cell;
}

void FilterCollectionView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& ip) {
  // The base class's method is named explicitly: it looks up the cell already in place, whereas
  // this class's own method of that name dequeues and configures one.
  auto cell = std::dynamic_pointer_cast<FilterCollectionViewCell>(ui::CollectionView::cellForItemAtIndexPath(ip));
  if (!cell) return;
  int64_t row = ip.row();
  if (row == 0 || cell->downloadDone) {
    if (row != intSelectedCell) intSelectedCell = row;
    if (auto target = customDelegate.lock()) {
      // The image goes first, so the delegate already holds it when filterSelected() names the
      // row. Row 0 passes null, which clears the image of the filter chosen before.
      target->filterImage(row == 0 ? nullptr : cell->filterImage);
      target->filterSelected(row);
    }
    scrollToItemAtIndexPath(ip, ui::CollectionViewScrollPosition::CenteredHorizontally, true);
    // Configures the cells again with the new intSelectedCell, which moves the highlight from the
    // old label to the new one.
    reloadData();
    lastSelectedPath = ip;
    return;
  }
  // Reached only when the row's image is not there yet. With a connection the tap is ignored and
  // the selection stays; without one the alert explains why nothing happens.
  auto& connection = wickbase::MRWInternetConnection::sharedInstance();
  if (!connection.isInternetConnected()) connection.showNoInternetAlert();
}

std::optional<core::Size> FilterCollectionView::sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                       const ui::IndexPath&) {
  return getCellSize();
}

std::optional<core::EdgeInsets> FilterCollectionView::insetForSectionAtIndex(ui::CollectionView&,
                                                                             ui::CollectionViewLayout&, int) {
  return isTabletIdiom() ? core::EdgeInsets{0, 25, 0, 25} : core::EdgeInsets{0, 15, 0, 15};
}

std::optional<double> FilterCollectionView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                ui::CollectionViewLayout&, int) {
  // In a horizontal flow layout, line spacing is the gap between neighbouring cells along the
  // strip.
  return isTabletIdiom() ? 25 : 15;
}

std::optional<double> FilterCollectionView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                     ui::CollectionViewLayout&, int) {
  return isTabletIdiom() ? 25 : 15;
}

std::optional<ui::CollectionViewLayoutAttributes> FilterFlowLayout::initialLayoutAttributesForAppearingItemAtIndexPath(
    const ui::IndexPath& ip) const {
  auto attributes = layoutAttributesForItemAtIndexPath(ip);
  if (!attributes || !collectionView()) return attributes;
  core::Rect bounds = collectionView()->bounds();
  core::Size size = attributes->frame.size;
  // An appearing cell starts centred on the right edge of the visible area. The bounds' origin
  // carries the scroll offset: at offset 100, with a width of 375 and a cell 70 wide, x is 100 +
  // 375 - 35 = 440, so half the cell lies past the edge at 475. Vertically it is centred.
  attributes->frame.origin = {bounds.origin.x + bounds.size.width - size.width / 2,
                              bounds.origin.y + bounds.size.height / 2 - size.height / 2};
  return attributes;
}

}  // namespace sonvelle

/*
 * Feeds a sideways strip of project cells by serving as its own data source and flow-layout
 * delegate. Counts, names, dates and thumbnails are fetched from the shared ProjectManager
 * whenever the view asks, so an update call shows whatever the store holds at that moment. Sizes
 * and gaps come from the device idiom and the current frame. The frame queries turn a visible
 * cell's thumbnail into superview coordinates, and one of them also scrolls the grid to bring it
 * within the superview.
 */
#include "app/shell/project_collection_view.h"

#include "app/services/app_bundle.h"
#include "app/services/project_manager.h"
#include "app/shell/project_thumbnail.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {

// 32 / 19: the cell's height over its width.
constexpr double kCellAspect = 1.6842105263157894;

// The raw count, 0 for an empty store, whereas numberOfItemsInSection reports at least 1. The
// insert and delete updates need the raw figure to tell an empty store from a single project.
int storedProjectCount() { return static_cast<int>(ProjectManager::shared()->allProjets().size()); }

}  // namespace

std::shared_ptr<ProjectCollectionView> ProjectCollectionView::make(const core::Rect& frame) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::CollectionViewScrollDirection::Horizontal;
  auto grid = std::make_shared<ProjectCollectionView>(frame, layout);
  // Has to follow make_shared: initialize calls shared_from_this, which needs a shared_ptr that
  // already owns the grid and so can't run in the constructor.
  grid->initialize();
  return grid;
}

ProjectCollectionView::ProjectCollectionView(const core::Rect& frame, std::shared_ptr<ui::CollectionViewLayout> layout)
    : ui::CollectionView(frame, std::move(layout)) {}

void ProjectCollectionView::initialize() {
  // The two interfaces are sibling bases of the view, so the pointer goes down to the full class
  // first; a static cast can't cross from one base to another.
  auto self = std::static_pointer_cast<ProjectCollectionView>(shared_from_this());
  dataSource = std::static_pointer_cast<ui::CollectionViewDataSource>(self);
  delegate = std::static_pointer_cast<ui::CollectionViewDelegate>(self);
  alwaysBounceHorizontal = true;
  showsHorizontalScrollIndicator = false;
  showsVerticalScrollIndicator = false;
  // Dequeuing under the same identifier relies on this factory: the unchecked cast in
  // cellForItemAtIndexPath holds because each cell made here is a ProjectViewCell.
  registerClass([] { return ProjectViewCell::fromNib(); }, kCellIdentifier);
}

int ProjectCollectionView::numberOfItemsInSection(ui::CollectionView&, int) {
  int count = storedProjectCount();
  return count == 0 ? 1 : count;
}

// Clears visibility, transform and content mode left from earlier use, such as the hidden flag set
// by hideCell, which would otherwise follow a reused cell to another project. Image and texts are
// left to the caller.
void ProjectCollectionView::resetCellLook(ProjectViewCell& cell) {
  cell.lblProjectName->setHidden(false);
  cell.lblModifiedDate->setHidden(false);
  cell.imgViewPlayIcon->setHidden(false);
  cell.imgViewThumbneil->setTransform(core::AffineTransform::identity());
  cell.imgViewThumbneil->setContentMode(ui::ContentMode::ScaleAspectFill);
  cell.setHidden(false);
  cell.imgViewThumbneil->setHidden(false);
}

std::shared_ptr<ui::CollectionViewCell> ProjectCollectionView::cellForItemAtIndexPath(ui::CollectionView&,
                                                                                      const ui::IndexPath& indexPath) {
  auto cell =
      std::static_pointer_cast<ProjectViewCell>(dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
  resetCellLook(*cell);
  cell->boolShouldSupport3DTouch = true;
  cell->setBackgroundColor(ui::Color::clearColor());
  cell->contentView()->setBackgroundColor(ui::Color::clearColor());

  // A null project is allowed for: the clip becomes null and the date empty, so the placeholder
  // item takes the same path as a real one.
  auto project = ProjectManager::shared()->projectAtIndex(indexPath.item);
  auto clip = project ? project->getVideoProperty() : nullptr;
  std::string dateText = project ? getDateAsStringFrom(project->creationDate()) : "";
  // While the flag is off the image and both labels stay untouched. Setting it redraws nothing by
  // itself; a reload has to follow.
  if (boolShouldLoadThumb) {
    auto thumbnail = filteredThumbnailImage(clip);
    // A project whose thumbnail can't be made also gets the placeholder image, but keeps its own
    // name and date.
    cell->imgViewThumbneil->setImage(thumbnail ? thumbnail : AppBundle::image(kPlaceholderImage));
    cell->lblProjectName->setText(project ? project->name() : "");
    cell->lblModifiedDate->setText(dateText);
  }
  return cell;
}

void ProjectCollectionView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath) {
  // The tap is dropped if the delegate is gone or was not set.
  if (auto d = projectColViewDelegate.lock()) d->selectedProjectIndex(indexPath);
}

std::optional<core::Size> ProjectCollectionView::sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewLayout&,
                                                                        const ui::IndexPath&) {
  return getCellSize();
}

std::optional<core::EdgeInsets> ProjectCollectionView::insetForSectionAtIndex(ui::CollectionView&,
                                                                              ui::CollectionViewLayout&, int) {
  // The zero top and bottom also act as the vertical limits in getRectForIndex, so changing them
  // moves the point at which it starts to scroll.
  return core::EdgeInsets{0, getEdgeSpace(), 0, getEdgeSpace()};
}

std::optional<double> ProjectCollectionView::minimumLineSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                 ui::CollectionViewLayout&, int) {
  // In a flow that scrolls sideways the lines are columns, so this is the gap between one project
  // and the next.
  return getMinimumSpace();
}

std::optional<double> ProjectCollectionView::minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                      ui::CollectionViewLayout&, int) {
  return getMinimumSpace();
}

std::optional<core::Size> ProjectCollectionView::referenceSizeForFooterInSection(ui::CollectionView&,
                                                                                 ui::CollectionViewLayout&, int) {
  return core::Size{0, 0};
}

bool ProjectCollectionView::isPad() {
  return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

core::Size ProjectCollectionView::getCellSize() const {
  double width = frame().size.width;
  double edge = getEdgeSpace();
  double space = getMinimumSpace();
  // A single edge is subtracted because the right side cuts through a cell. On a phone 375 wide:
  // (375 - (20 + 2 * 10)) / 3.5 = 95.71, and times 32 / 19 gives a height of 161.2. The fourth
  // cell then starts at 20 + 3 * 105.71 = 337.1 and runs past the edge.
  double cellWidth = isPad() ? (width - (edge + 3 * space)) / 4.5 : (width - (edge + 2 * space)) / 3.5;
  return {cellWidth, cellWidth * kCellAspect};
}

double ProjectCollectionView::getMinimumSpace() const { return isPad() ? 30 : 10; }

double ProjectCollectionView::getEdgeSpace() const { return isPad() ? 40 : 20; }

std::string ProjectCollectionView::getDateAsStringFrom(core::Date date) { return core::format(date, "MMM d, y"); }

// The count is read after the store grew, so 1 means it was empty before. From 2 upwards the whole
// grid reloads and indexPath goes unused.
void ProjectCollectionView::insertItemAtIndex(const ui::IndexPath& indexPath) {
  // The placeholder becomes the first project: the item count stays 1.
  if (storedProjectCount() == 1)
    reloadItemsAtIndexPaths({indexPath});
  else
    reloadData();
}

// Going from 2 projects to 1 removes an item. Going from 1 to 0 must not, because
// numberOfItemsInSection still answers 1 and a deletion would contradict it.
void ProjectCollectionView::deleteItemAtIndex(const ui::IndexPath& indexPath) {
  // The last cell turns into the placeholder instead of going away.
  if (storedProjectCount() >= 1)
    deleteItemsAtIndexPaths({indexPath});
  else
    reloadItemsAtIndexPaths({ui::IndexPath::forItem(0, 0)});
}

std::shared_ptr<ProjectViewCell> ProjectCollectionView::projectCellAt(const ui::IndexPath& indexPath) {
  // The one-argument overload asks the view for a cell it already shows, unlike the data source
  // method, which dequeues one. Callers must expect null.
  return std::dynamic_pointer_cast<ProjectViewCell>(cellForItemAtIndexPath(indexPath));
}

void ProjectCollectionView::reloadAtIndex(const ui::IndexPath& indexPath) {
  auto cell = projectCellAt(indexPath);
  // With no cell on show there is nothing to edit in place, so the item goes back through the data
  // source.
  if (!cell) {
    reloadItemsAtIndexPaths({indexPath});
    return;
  }
  resetCellLook(*cell);
  // No placeholder fallback here, and the date keeps its text.
  auto project = ProjectManager::shared()->projectAtIndex(indexPath.item);
  // Set whatever boolShouldLoadThumb says, unlike in cellForItemAtIndexPath.
  cell->imgViewThumbneil->setImage(filteredThumbnailImage(project ? project->getVideoProperty() : nullptr));
  cell->lblProjectName->setText(project ? project->name() : "");
}

void ProjectCollectionView::hideCell(bool hide, const ui::IndexPath& indexPath) {
  // The state lives in the cell alone: an item without a cell is skipped, and the next
  // resetCellLook shows the cell again.
  if (auto cell = projectCellAt(indexPath)) cell->setHidden(hide);
}

core::Rect ProjectCollectionView::frameForItemAtIndexPath(const ui::IndexPath& indexPath) {
  if (auto cell = projectCellAt(indexPath))
    return cell->imgViewThumbneil->convertRectToView(cell->imgViewThumbneil->bounds(), superview());
  // The fallback is the frame of the whole cell, not of its thumbnail, and an empty rectangle if
  // the layout has no attributes for the item.
  auto attributes = layoutAttributesForItemAtIndexPath(indexPath);
  return attributes ? attributes->frame : core::Rect{};
}

core::Rect ProjectCollectionView::getRectForIndex(const ui::IndexPath& indexPath) {
  auto cell = projectCellAt(indexPath);
  View* host = superview();
  // An empty rectangle tells the caller that there was no visible cell or no superview; nothing
  // has scrolled.
  if (!cell || !host) return {};
  core::Rect rect = cell->imgViewThumbneil->convertRectToView(cell->imgViewThumbneil->bounds(), host);
  core::EdgeInsets inset = *insetForSectionAtIndex(*this, *collectionViewLayout(), indexPath.section);
  double hostHeight = host->bounds().size.height;
  core::Point offset = contentOffset();
  // The rectangle was measured before the scroll, so it is shifted by hand along with the offset.
  // With a top of -30 and an inset of 0, the offset drops by 30 and the returned top is 0.
  if (rect.origin.y < inset.top) {
    offset.y -= inset.top - rect.origin.y;
    rect.origin.y = inset.top;
  } else if (rect.maxY() > hostHeight - inset.bottom) {
    // A thumbnail ending at 250 in a host 200 high overflows by 50: the offset grows by 50 and the
    // returned rectangle moves up by 50.
    double overflow = rect.maxY() - (hostHeight - inset.bottom);
    offset.y += overflow;
    rect.origin.y -= overflow;
  } else {
    return rect;
  }
  setContentOffset(offset);
  return rect;
}

}  // namespace sonvelle

/*
 * Shows the photo manager's albums as table rows and keeps one of them marked as chosen. The mark
 * is a flag on the album record itself, and lastSelectedAlbum remembers which record holds it, so
 * the two must change together. A tap, a library change that lost the chosen album and the camera
 * roll broadcast all end in chooseRow(), which moves the mark, reports to the delegate and
 * dismisses the list. The delayed first choice after loading marks and reports by itself, without
 * dismissing.
 */
#include "snapwell/album_picker_table_view_controller.h"

#include <cmath>

#include "platform/core/queue.h"
#include "platform/ui/application.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/window.h"
#include "snapwell/picker_storyboard.h"
#include "snapwell/table_view_cell.h"

namespace snapwell {

namespace {
constexpr double kFirstChoiceDelay = 0.1;
constexpr double kTitleGap = 16;
}  // namespace

std::shared_ptr<AlbumPickerTableViewController> AlbumPickerTableViewController::initWithStoryBoard(
    PickerStoryboard& storyboard, std::shared_ptr<PhotoManager> photoManager,
    std::weak_ptr<AlbumPickerDelegate> delegate) {
  // The storyboard makes the controller without its collaborators, so they are set here, before
  // the view loads and asks for rows.
  auto list = storyboard.instantiateViewController<AlbumPickerTableViewController>("AlbumPickerTableViewController");
  if (!list) return nullptr;
  list->photoManager = std::move(photoManager);
  list->customDelegate = std::move(delegate);
  return list;
}

void AlbumPickerTableViewController::loadView() {
  tableView_ = std::make_shared<ui::TableView>(ui::Screen::main().bounds());
  // An empty footer: no separators below the last row.
  tableView_->setTableFooterView(std::make_shared<ui::View>());
  if (!ui::Nib::exists(kAlbumRowIdentifier)) TableViewCell::registerNib();
  tableView_->registerClass(
      [] {
        // An interface file whose first view is of another class gives null here instead of a
        // wrongly typed cell.
        auto views = ui::Nib::instantiate(kAlbumRowIdentifier);
        return views.empty() ? nullptr : std::dynamic_pointer_cast<ui::TableViewCell>(views.front());
      },
      kAlbumRowIdentifier);
  setView(tableView_);
}

void AlbumPickerTableViewController::viewDidLoad() {
  // shared_from_this() needs a shared_ptr to own the list already, so the controller cannot live
  // on the stack.
  auto self = std::static_pointer_cast<AlbumPickerTableViewController>(shared_from_this());
  tableView_->dataSource = std::static_pointer_cast<ui::TableViewDataSource>(self);
  tableView_->delegate = std::static_pointer_cast<ui::TableViewDelegate>(self);
  // The timer holds the list weakly: one released within the delay is not kept alive, and the call
  // then does nothing.
  std::weak_ptr<AlbumPickerTableViewController> weakSelf = self;
  core::Queue::main().asyncAfter(kFirstChoiceDelay, [weakSelf] {
    if (auto list = weakSelf.lock()) list->loadFirstTime();
  });
}

std::shared_ptr<ui::View> AlbumPickerTableViewController::getView() {
  loadViewIfNeeded();
  return tableView_;
}

void AlbumPickerTableViewController::loadFirstTime() {
  auto album = photoManager ? photoManager->getAlbumModelAtIndex(0) : nullptr;
  if (!album) return;
  album->setIsAlbumSelected(!album->isAlbumSelected());
  lastSelectedAlbum = album;
  if (auto d = customDelegate.lock()) d->pickedAlbumWithAlbumModel(album);
  tableView_->reloadData();
}

// Rows ---------------------------------------------------------------------------------------------

double AlbumPickerTableViewController::rowHeight() {
  // The screen's width is the fallback while no key window with a root controller exists;
  // otherwise the root view's width counts, which can be narrower than the screen.
  double width = ui::Screen::main().bounds().size.width;
  if (auto* window = ui::Application::shared().keyWindow())
    if (auto root = window->rootViewController()) width = root->view()->bounds().size.width;
  bool pad = ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  // Rounded up to whole points: a phone width of 390 gives 0.16 x 390 = 62.4, hence 63. The icon
  // is a square of this side, so it fills the row's height.
  flImageWidth = std::ceil((pad ? 0.07 : 0.16) * width);
  return flImageWidth;
}

int AlbumPickerTableViewController::numberOfRowsInSection(ui::TableView&, int) {
  return photoManager ? static_cast<int>(photoManager->getAlbumCount()) : 0;
}

std::optional<double> AlbumPickerTableViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return rowHeight();
}

std::shared_ptr<ui::TableViewCell> AlbumPickerTableViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                         const ui::IndexPath& ip) {
  auto cell = std::static_pointer_cast<TableViewCell>(table.dequeueReusableCellWithIdentifier(kAlbumRowIdentifier));
  auto album = photoManager ? photoManager->getAlbumModelAtIndex(ip.row()) : nullptr;
  if (!cell || !album) return cell;
  // A cell may be asked for before any height was, and the layout below needs the width.
  if (flImageWidth <= 0) rowHeight();
  cell->imgViewFolderIcon->setFrame(core::Rect::make(0, 0, flImageWidth, flImageWidth));
  // Just the x origin moves; the title keeps the y and size it has in the interface file.
  core::Rect title = cell->lblFolderName->frame();
  title.origin.x = flImageWidth + kTitleGap;
  cell->lblFolderName->setFrame(title);
  cell->updateCell(*album, ip);
  if (auto d = customDelegate.lock()) {
    auto font = d->fontsForKey(album->isAlbumSelected() ? "Raleway-Bold:14" : "Raleway-Medium:14");
    if (font) {
      cell->lblFolderName->setFont(*font);
      cell->lblFolderImageNo->setFont(*font);
    }
  }
  return cell;
}

void AlbumPickerTableViewController::reloadRow(const ui::IndexPath& ip) {
  // Without this the reload of a single row would animate as its mark changes.
  ui::View::performWithoutAnimation([&] { tableView_->reloadRowsAtIndexPaths({ip}); });
}

void AlbumPickerTableViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) { chooseRow(ip); }

void AlbumPickerTableViewController::chooseRow(const ui::IndexPath& ip) {
  auto album = photoManager ? photoManager->getAlbumModelAtIndex(ip.row()) : nullptr;
  if (!album) return;
  // The old mark goes before the new one is set. When both are the same album, the flag is
  // switched off and on again, so choosing the chosen row leaves it chosen.
  if (lastSelectedAlbum) {
    auto previous = photoManager->findIndexPath(lastSelectedAlbum);
    lastSelectedAlbum->setIsAlbumSelected(!lastSelectedAlbum->isAlbumSelected());
    // The previous album may have no row any more; its flag is still cleared, but there is nothing
    // to redraw.
    if (previous) reloadRow(*previous);
  }
  album->setIsAlbumSelected(!album->isAlbumSelected());
  tableView_->deselectRowAtIndexPath(ip, true);
  reloadRow(ip);
  lastSelectedAlbum = album;
  if (auto d = customDelegate.lock()) d->pickedAlbumWithAlbumModel(album);
  dismissViewController(true);
}

// Broadcasts ---------------------------------------------------------------------------------------

void AlbumPickerTableViewController::photoLibraryChanged(ui::ViewController*, const photos::ChangePtr&) {
  // A broadcast can arrive before the list was ever shown, when the table does not exist yet.
  loadViewIfNeeded();
  tableView_->reloadData();
  if (!photoManager || photoManager->getAlbumCount() == 0) {
    lastSelectedAlbum.reset();
    return;
  }
  // The lookup takes the old record and yields the row of its successor in the rebuilt catalogue,
  // which may be a different row than before. This path reports nothing and leaves the list open.
  if (auto row = photoManager->findIndexPath(lastSelectedAlbum)) {
    // The rebuilt record stands for the chosen album from now on.
    auto rebuilt = photoManager->getAlbumModelAtIndex(row->row());
    rebuilt->setIsAlbumSelected(true);
    lastSelectedAlbum = rebuilt;
  } else {
    // Cleared first so that chooseRow() does not switch the flag of a record that has left the
    // catalogue.
    lastSelectedAlbum.reset();
    chooseRow(ui::IndexPath::forRow(0, 0));
  }
  // The first reload ran before the mark was settled; this one draws the final state.
  tableView_->reloadData();
}

void AlbumPickerTableViewController::selectCameraRollAlbum(ui::ViewController*) {
  if (!photoManager) return;
  std::shared_ptr<AlbumModel> found;
  long row = -1;
  for (long i = 0; i < photoManager->getAlbumCount(); ++i) {
    auto album = photoManager->getAlbumModelAtIndex(i);
    // Matched by title, and the first match in catalogue order wins.
    if (album->getAlbumName() == "Camera Roll" || album->getAlbumName() == "All Photos") {
      found = album;
      row = i;
      break;
    }
  }
  if (!found) return;
  loadViewIfNeeded();
  // The album is made the last selected one before chooseRow() runs. That call then sees it as
  // both previous and new, flips its flag from true to false and back to true, and goes on to
  // report and dismiss.
  if (lastSelectedAlbum) lastSelectedAlbum->setIsAlbumSelected(false);
  found->setIsAlbumSelected(true);
  lastSelectedAlbum = found;
  tableView_->reloadData();
  chooseRow(ui::IndexPath::forRow(static_cast<int>(row), 0));
}

}  // namespace snapwell

/*
 * Registers the picker's scenes and nibs under one storyboard name and builds album pages from it.
 * The first storyboard() call registers what is missing and keeps the result; instantiating a
 * scene goes through that call, so callers need not register anything themselves.
 */
#include "snapwell/picker_storyboard.h"

#include <mutex>

#include "snapwell/album_picker_table_view_controller.h"
#include "snapwell/selected_media_collection_view.h"
#include "snapwell/snapwell_controller.h"
#include "snapwell/table_view_cell.h"

namespace snapwell {

namespace {
constexpr const char* kStoryboardName = "PickerStoryboard";
std::mutex registryMutex;
}  // namespace

void PickerStoryboard::registerScenes() {
  // Covers the check and the registrations together, so two threads cannot both find the name
  // missing and register twice.
  std::lock_guard lock(registryMutex);
  if (ui::Storyboard::exists(kStoryboardName)) return;
  ui::Storyboard::registerViewController(kStoryboardName, "SnapwellController",
                                         [](ui::Storyboard&) { return std::make_shared<SnapwellController>(); });
  // The lambdas take no arguments from the board: a scene starts as a default-built controller and
  // gets its collaborators afterwards, as albumPage does.
  ui::Storyboard::registerViewController(kStoryboardName, "MediaCollectionViewController", [](ui::Storyboard&) {
    return std::make_shared<MediaCollectionViewController>();
  });
  // Pages and views that no screen of the program opens, kept whole in the library.
  ui::Storyboard::registerViewController(kStoryboardName, "AlbumPickerTableViewController", [](ui::Storyboard&) {
    return std::make_shared<AlbumPickerTableViewController>();
  });
  TableViewCell::registerNib();
  SelectedMediaCellCollectionViewCell::registerNib();
  SelectedMediaCollectionView::registerNib();
}

std::shared_ptr<ui::Storyboard> PickerStoryboard::storyboard() {
  if (!storyboard_) {
    registerScenes();
    storyboard_ = ui::Storyboard::storyboardWithName(kStoryboardName);
  }
  return storyboard_;
}

std::shared_ptr<MediaCollectionViewController> PickerStoryboard::albumPage(
    std::shared_ptr<PhotoManager> photoManager, std::weak_ptr<MediaCollectionViewDelegate> delegate) {
  auto page = instantiateViewController<MediaCollectionViewController>("MediaCollectionViewController");
  // Null when the scene is unknown or is of another class, so the caller must check the page.
  if (!page) return nullptr;
  page->photoManager = std::move(photoManager);
  page->customDelegate = std::move(delegate);
  page->iCount = 0;
  return page;
}

}  // namespace snapwell

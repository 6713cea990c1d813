#pragma once

#include <memory>
#include <string>

#include "platform/ui/storyboard.h"
#include "snapwell/media_collection_view_controller.h"

namespace snapwell {

// The picker's storyboard "PickerStoryboard", loaded on first use and kept for the object's life.
// Its scenes: "SnapwellController", "MediaCollectionViewController" and
// "AlbumPickerTableViewController"; the nibs of the album row and of the selected-media tray.
class PickerStoryboard {
public:
  std::shared_ptr<ui::Storyboard> storyboard();

  // A new instance of the scene named by the identifier, as T; null when unknown.
  template <class T>
  std::shared_ptr<T> instantiateViewController(const std::string& identifier) {
    auto board = storyboard();
    return board ? std::dynamic_pointer_cast<T>(board->instantiateViewControllerWithIdentifier(identifier)) : nullptr;
  }

  // An album page from the storyboard, over the photo manager and reporting to the delegate.
  std::shared_ptr<MediaCollectionViewController> albumPage(std::shared_ptr<PhotoManager> photoManager,
                                                           std::weak_ptr<MediaCollectionViewDelegate> delegate);

  static void registerScenes();  // when missing; the first storyboard() does it

private:
  std::shared_ptr<ui::Storyboard> storyboard_;
};

}  // namespace snapwell

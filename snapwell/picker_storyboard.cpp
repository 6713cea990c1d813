#include "snapwell/picker_storyboard.h"

#include <mutex>

#include "snapwell/snapwell_controller.h"

namespace snapwell {

namespace {
constexpr const char* kStoryboardName = "PickerStoryboard";
std::mutex registryMutex;
}  // namespace

void PickerStoryboard::registerScenes() {
  std::lock_guard lock(registryMutex);
  if (ui::Storyboard::exists(kStoryboardName)) return;
  ui::Storyboard::registerViewController(kStoryboardName, "SnapwellController",
                                         [](ui::Storyboard&) { return std::make_shared<SnapwellController>(); });
  ui::Storyboard::registerViewController(kStoryboardName, "MediaCollectionViewController", [](ui::Storyboard&) {
    return std::make_shared<MediaCollectionViewController>();
  });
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
  if (!page) return nullptr;
  page->photoManager = std::move(photoManager);
  page->customDelegate = std::move(delegate);
  page->iCount = 0;
  return page;
}

}  // namespace snapwell

/*
 * Adapts the export module's preview screen to the interface that the home flow uses. Setters and
 * commands go to screen_, while the screen's own callbacks come back through this object to
 * delegate_. Both links back are weak, so a callback does nothing once the flow has gone.
 */
#include "app/shell/selected_project_preview.h"

#include "platform/ui/storyboard.h"

namespace sonvelle {

std::shared_ptr<SelectedProjectPreview> SelectedProjectPreview::make() {
  // The scene has to be registered before the storyboard is asked for it by identifier.
  SelectedProjectViewController::registerScene();
  auto storyboard = ui::Storyboard::storyboardWithName(SelectedProjectViewController::kStoryboard);
  auto screen =
      storyboard ? std::dynamic_pointer_cast<SelectedProjectViewController>(
                       storyboard->instantiateViewControllerWithIdentifier(SelectedProjectViewController::kIdentifier))
                 : nullptr;
  return screen ? std::make_shared<SelectedProjectPreview>(screen) : nullptr;
}

// The outlets exist once the screen's view has loaded.
std::shared_ptr<ui::ImageView> SelectedProjectPreview::imgViewSelectedProj() {
  screen_->view();
  return screen_->imgViewSelectedProj.lock();
}

std::shared_ptr<ui::ImageView> SelectedProjectPreview::imgViewTransition() {
  screen_->view();
  return screen_->imgViewTransition.lock();
}

void SelectedProjectPreview::setSpDelegate(std::weak_ptr<ProjectPreviewDelegate> delegate) {
  delegate_ = std::move(delegate);
  // The back link is made here and not in the constructor, because weak_from_this() is empty until
  // a shared_ptr owns the object.
  screen_->spDelegate = weak_from_this();
}

void SelectedProjectPreview::actionForDeleteProject() {
  if (auto delegate = delegate_.lock()) delegate->actionForDeleteProject();
}

void SelectedProjectPreview::presentNextControllerProjectNumber(int64_t index) {
  if (auto delegate = delegate_.lock()) delegate->presentNextControllerProjectNumber(index);
}

void SelectedProjectPreview::showSettingAlert() {
  // The screen's callback carries no argument, so the controller is added here.
  if (auto delegate = delegate_.lock()) delegate->showSettingAlert(screen_);
}

core::Rect SelectedProjectPreview::getTransitioningImageRect() {
  auto delegate = delegate_.lock();
  // Without a delegate the answer is an empty rectangle.
  return delegate ? delegate->getTransitioningImageRect() : core::Rect{};
}

void SelectedProjectPreview::actionBeforeFinishTransition() {
  if (auto delegate = delegate_.lock()) delegate->actionBeforeFinishTransition();
}

void SelectedProjectPreview::actionAfterFinishTransition() {
  if (auto delegate = delegate_.lock()) delegate->actionAfterFinishTransition();
}

}  // namespace sonvelle

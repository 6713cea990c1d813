#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/geometry.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// What the project preview tells the home screen.
class ProjectPreviewDelegate {
public:
  virtual ~ProjectPreviewDelegate() = default;
  virtual void actionForDeleteProject() = 0;
  virtual void presentNextControllerProjectNumber(int64_t index) = 0;
  virtual void showSettingAlert(const std::shared_ptr<ui::ViewController>& screen) = 0;
  virtual core::Rect getTransitioningImageRect() = 0;
  virtual void actionAfterFinishTransition() = 0;
  virtual void actionBeforeFinishTransition() = 0;
};

// What the home screen uses of the project preview (its player, the thumbnail transition, the
// edit and delete buttons belong to the preview itself).
class ProjectPreviewScreen {
public:
  virtual ~ProjectPreviewScreen() = default;
  virtual std::shared_ptr<ui::ViewController> controller() = 0;
  virtual void setProjectType(int64_t type) = 0;
  virtual void setImgTransition(std::shared_ptr<ui::Image> image) = 0;
  virtual std::shared_ptr<ui::ImageView> imgViewSelectedProj() = 0;
  virtual void setIntSelectedProject(int64_t index) = 0;
  virtual void setSpDelegate(std::weak_ptr<ProjectPreviewDelegate> delegate) = 0;
  virtual void adjustViews() = 0;
  // Where the opening transition starts.
  virtual void setRectFrom(core::Rect rect) = 0;
  // Builds its player for the active project.
  virtual void createPlayerSelectedProject() = 0;
  // YES shows it with the thumbnail transition, NO closes it; then the completion.
  virtual void presentSelectedProject(bool show, std::function<void()> completion) = 0;
  virtual std::shared_ptr<ui::ImageView> imgViewTransition() = 0;
};

}  // namespace sonvelle

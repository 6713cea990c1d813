#pragma once

#include <memory>

#include "app/export/selected_project_contract.h"
#include "app/export/selected_project_view_controller.h"
#include "app/shell/project_preview_screen.h"

namespace sonvelle {

// The project preview of the export module as the home screen opens it: the screen from its
// storyboard, and its answers to home passed on to the home screen's flow.
class SelectedProjectPreview : public ProjectPreviewScreen,
                               public SelectedProjectVCProtocol,
                               public std::enable_shared_from_this<SelectedProjectPreview> {
public:
  // Null when the screen cannot be made.
  static std::shared_ptr<SelectedProjectPreview> make();

  std::shared_ptr<ui::ViewController> controller() override { return screen_; }
  void setProjectType(int64_t type) override { screen_->projectType = static_cast<uint32_t>(type); }
  void setImgTransition(std::shared_ptr<ui::Image> image) override { screen_->imgTransition = std::move(image); }
  std::shared_ptr<ui::ImageView> imgViewSelectedProj() override;
  void setIntSelectedProject(int64_t index) override { screen_->intSelectedProject = index; }
  // The screen holds its delegate weakly; the flow that holds this object keeps both alive.
  void setSpDelegate(std::weak_ptr<ProjectPreviewDelegate> delegate) override;
  void adjustViews() override { screen_->adjustViews(); }
  void setRectFrom(core::Rect rect) override { screen_->rectFrom = rect; }
  void createPlayerSelectedProject() override { screen_->createPlayerSelectedProject(); }
  void presentSelectedProject(bool show, std::function<void()> completion) override {
    screen_->presentSelectedProject(show, std::move(completion));
  }
  std::shared_ptr<ui::ImageView> imgViewTransition() override;

  void actionForDeleteProject() override;
  void presentNextControllerProjectNumber(int64_t index) override;
  void showSettingAlert() override;
  core::Rect getTransitioningImageRect() override;
  void actionBeforeFinishTransition() override;
  void actionAfterFinishTransition() override;

  explicit SelectedProjectPreview(std::shared_ptr<SelectedProjectViewController> screen) : screen_(std::move(screen)) {}

private:
  std::shared_ptr<SelectedProjectViewController> screen_;
  std::weak_ptr<ProjectPreviewDelegate> delegate_;
};

}  // namespace sonvelle

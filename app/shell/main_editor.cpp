#include "app/editor/view_controller.h"
#include "app/shell/project_editor.h"
#include "platform/core/log.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {

class MainEditor : public ProjectEditor {
public:
  explicit MainEditor(std::shared_ptr<ViewController> editor) : editor_(std::move(editor)) {}
  std::shared_ptr<ui::ViewController> controller() override { return editor_; }
  void setProjectStatus(int64_t status, std::shared_ptr<Media> media) override {
    editor_->setProjectStatus(status, std::move(media));
  }
  void setNeedShowFirstOnBoard(bool show) override { editor_->setNeedShowFirstOnBoard(show); }
  void startCurrentProject() override { editor_->startCurrentProject(); }
  void adjustRequiredViewFrame() override { editor_->adjustRequiredViewFrame(); }
  std::shared_ptr<ui::ViewController> makeMusicScreenForNewProject() override {
    // The music screen registers itself under this storyboard when its module is linked.
    if (!ui::Storyboard::exists("MusicViewController")) {
      core::log("Music screen not available");
      return nullptr;
    }
    return ui::Storyboard::storyboardWithName("MusicViewController")
        ->instantiateViewControllerWithIdentifier("MusicViewController");
  }

private:
  std::shared_ptr<ViewController> editor_;
};

}  // namespace

std::shared_ptr<ProjectEditor> makeMainEditor() {
  ViewController::registerScene();
  auto storyboard = ui::Storyboard::storyboardWithName(ViewController::kStoryboard);
  auto editor = storyboard ? std::dynamic_pointer_cast<ViewController>(
                                 storyboard->instantiateViewControllerWithIdentifier(ViewController::kIdentifier))
                           : nullptr;
  if (!editor) return nullptr;
  editor->view()->layoutIfNeeded();
  return std::make_shared<MainEditor>(editor);
}

}  // namespace sonvelle

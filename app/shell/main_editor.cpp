/*
 * Puts the app's `ViewController` behind the `ProjectEditor` interface, so that callers need not
 * know its type. `makeMainEditor` registers the scene, creates the controller from its storyboard,
 * lets the caller set it up, lays out its view and wraps it. After that the wrapper forwards calls
 * to that one controller, which also becomes the music screen's delegate.
 */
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
    if (!ui::Storyboard::exists(MusicViewController::kStoryboard)) {
      // Null is an expected result here, so the caller has to check for it.
      core::log("Music screen not available");
      return nullptr;
    }
    auto screen = ui::Storyboard::storyboardWithName(MusicViewController::kStoryboard)
                      ->instantiateViewControllerWithIdentifier(MusicViewController::kIdentifier);
    // The editor takes the choice; a new project's screen offers "Skip".
    if (auto music = std::dynamic_pointer_cast<MusicViewController>(screen)) {
      // The aliasing constructor shares ownership with `editor_` while pointing at its delegate
      // base, so no second reference count arises for the same object.
      music->setDelegate(std::shared_ptr<MusicViewControllerDelegate>(editor_, editor_.get()));
      music->setIsFromNewProjectStart(true);
    }
    return screen;
  }

private:
  std::shared_ptr<ViewController> editor_;
};

}  // namespace

// The null becomes an empty `std::function`, which the other overload tests for and skips.
std::shared_ptr<ProjectEditor> makeMainEditor() { return makeMainEditor(nullptr); }

std::shared_ptr<ProjectEditor> makeMainEditor(const std::function<void(ViewController&)>& setUp) {
  ViewController::registerScene();
  auto storyboard = ui::Storyboard::storyboardWithName(ViewController::kStoryboard);
  // A storyboard that is not found and a controller of another class both end in null, and the
  // caller then gets null instead of a wrapper.
  auto editor = storyboard ? std::dynamic_pointer_cast<ViewController>(
                                 storyboard->instantiateViewControllerWithIdentifier(ViewController::kIdentifier))
                           : nullptr;
  if (!editor) return nullptr;
  // Runs ahead of the layout below, so that what the caller sets is already in place when the view
  // is laid out.
  if (setUp) setUp(*editor);
  editor->view()->layoutIfNeeded();
  return std::make_shared<MainEditor>(editor);
}

}  // namespace sonvelle

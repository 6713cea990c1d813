#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "reelforge/model/image.h"

namespace sonvelle {

class AllProjectViewController;

// What the home screen hands to the project grid and the flows built around it: a new project
// through the picker, opening, previewing and deleting saved projects, and the home-editor
// transitions. Home calls these; the flow reaches home's fields through the reference it gets.
class HomeProjectFlow {
public:
  virtual ~HomeProjectFlow() = default;
  // Once, from home's viewDidLoad: the grid view, which home places in its grid container.
  virtual std::shared_ptr<ui::View> makeProjectGrid(AllProjectViewController& home, const core::Rect& frame) = 0;
  // The grid loads thumbnails from now on and reloads (the saved projects were just read).
  virtual void reloadProjects() = 0;
  // "kCurrentProjectPositionChanged": only a reload.
  virtual void reloadGrid() = 0;
  // The grid's content-inset adjustment set to never.
  virtual void disableContentInsetAdjustment() {}
  // The "create new" button.
  virtual void createNewProject() = 0;
  // MRWPickerPresenter sharedInstance embedOn:mediaType:animated: with home.
  virtual void embedPicker(int mediaType, bool animated) = 0;
  // "kHomeButtonPressed": actionAfterFinishTransition.
  virtual void actionAfterFinishTransition() = 0;
  // The navigation controller's animator for a push or pop between home and the editor.
  virtual std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForOperation(
      ui::NavigationOperation operation, ui::ViewController* from, ui::ViewController* to) = 0;
  // The project store's listener calls, which home receives.
  virtual void projectCreatedWithImage(const reelforge::Image&) {}
  virtual void projectCreationCompleteWithSuccess(bool) {}

  // What home uses: made once per home screen.
  using Factory = std::function<std::shared_ptr<HomeProjectFlow>()>;
  static std::shared_ptr<HomeProjectFlow> make();
  static void setFactory(Factory factory);  // empty: back to the placeholder
};

// The placeholder until the grid is built, and the tests' recording: a plain grid view with a
// line per project, and every call written down.
class RecordingHomeProjectFlow : public HomeProjectFlow {
public:
  std::shared_ptr<ui::View> makeProjectGrid(AllProjectViewController& home, const core::Rect& frame) override;
  void reloadProjects() override;
  void reloadGrid() override;
  void disableContentInsetAdjustment() override { calls.push_back("disableContentInsetAdjustment"); }
  void createNewProject() override { calls.push_back("createNewProject"); }
  void embedPicker(int mediaType, bool animated) override;
  void actionAfterFinishTransition() override { calls.push_back("actionAfterFinishTransition"); }
  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForOperation(
      ui::NavigationOperation, ui::ViewController*, ui::ViewController*) override {
    return nullptr;
  }
  size_t count(const std::string& call) const;

  std::vector<std::string> calls;
  std::shared_ptr<ui::View> grid;
};

}  // namespace sonvelle

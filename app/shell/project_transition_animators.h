#pragma once

#include <functional>
#include <memory>

#include "app/shell/all_projects_to_next_animator.h"
#include "app/shell/back_to_all_projects_animator.h"
#include "platform/ui/navigation_controller.h"

namespace sonvelle {

// The home screen's choice of navigation animation: the thumbnail flight between home and the
// editor, the platform's default for every other pair. Each animator is made once, on first use.
class ProjectTransitionAnimators {
public:
  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForOperation(ui::NavigationOperation op,
                                                                                           ui::ViewController* from,
                                                                                           ui::ViewController* to);
  std::shared_ptr<AllProjectsToNextAnimator> allPrjctsNavAnimator();
  std::shared_ptr<BackToAllProjectsAnimator> photoEditNavAnimator();

  // Which screens take part: home is the screen that hosts the transition, the editor is the
  // main editor screen (tests stand in their own).
  std::function<bool(const ui::ViewController*)> isHome;
  std::function<bool(const ui::ViewController*)> isEditor;

  ProjectTransitionAnimators();

private:
  std::shared_ptr<AllProjectsToNextAnimator> push_;
  std::shared_ptr<BackToAllProjectsAnimator> pop_;
};

}  // namespace sonvelle

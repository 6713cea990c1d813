/*
 * Chooses the animator by asking two replaceable predicates about the screens being left and
 * entered. That pair alone sets the direction, and the operation argument is ignored. A null
 * result leaves the transition to the navigation controller.
 */
#include "app/shell/project_transition_animators.h"

#include "app/editor/view_controller.h"
#include "app/shell/home_transition_host.h"

namespace sonvelle {

// Screens are recognised by dynamic type, so home can be any controller that also implements
// HomeTransitionHost.
ProjectTransitionAnimators::ProjectTransitionAnimators()
    : isHome([](const ui::ViewController* vc) { return dynamic_cast<const HomeTransitionHost*>(vc) != nullptr; }),
      isEditor(
          [](const ui::ViewController* vc) { return dynamic_cast<const sonvelle::ViewController*>(vc) != nullptr; }) {}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> ProjectTransitionAnimators::animationControllerForOperation(
    ui::NavigationOperation, ui::ViewController* from, ui::ViewController* to) {
  // The predicates are therefore called with real screens only.
  if (!from || !to) return nullptr;
  if (isHome(from) && isEditor(to)) return allPrjctsNavAnimator();
  if (isEditor(from) && isHome(to)) return photoEditNavAnimator();
  return nullptr;
}

std::shared_ptr<AllProjectsToNextAnimator> ProjectTransitionAnimators::allPrjctsNavAnimator() {
  if (!push_) push_ = std::make_shared<AllProjectsToNextAnimator>();
  return push_;
}

std::shared_ptr<BackToAllProjectsAnimator> ProjectTransitionAnimators::photoEditNavAnimator() {
  if (!pop_) pop_ = std::make_shared<BackToAllProjectsAnimator>();
  return pop_;
}

}  // namespace sonvelle

/*
 * Helpers shared by the project animators. One runs a block of changes under a spring, one hides
 * or shows two views, either of which may be null, and one shifts a view by rewriting its frame.
 */
#include "app/shell/project_transition_steps.h"

#include "platform/ui/animation.h"

namespace sonvelle {

void animateProjectTransition(double duration, const std::function<void()>& changes,
                              std::function<void(bool)> completion) {
  ui::View::animateWithSpring(duration, 0, 1.0, 0, ui::AnimationOptionCurveEaseOut, changes, std::move(completion));
}

void setTransitionViewsHidden(const TransitioningProperty* record, ui::View* homeThumbnail, bool hidden) {
  if (record && record->viewToHidden) record->viewToHidden->setHidden(hidden);
  if (homeThumbnail) homeThumbnail->setHidden(hidden);
}

void moveViewToX(ui::View& view, double x) {
  core::Rect frame = view.frame();
  frame.origin.x = x;
  view.setFrame(frame);
}

}  // namespace sonvelle

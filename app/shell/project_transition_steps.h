#pragma once

#include <functional>
#include <memory>

#include "app/editor/shell_contract.h"
#include "platform/ui/view.h"

namespace sonvelle {

// The spring both project animators run: no delay, damping 1, no initial velocity, ease-out.
void animateProjectTransition(double duration, const std::function<void()>& changes,
                              std::function<void(bool)> completion);

// Shows or hides the record's view to hide and the home screen's thumbnail view together.
void setTransitionViewsHidden(const TransitioningProperty* record, ui::View* homeThumbnail, bool hidden);

// The view moved horizontally to x, keeping its y and size.
void moveViewToX(ui::View& view, double x);

}  // namespace sonvelle

#pragma once

#include <memory>

#include "platform/ui/view_controller.h"

namespace sonvelle {

// Push from the home screen to the editor: the selected project's thumbnail flies from its cell
// to the editor's player while the editor slides in from the right.
class AllProjectsToNextAnimator : public ui::ViewControllerAnimatedTransitioning {
public:
  static constexpr double kDuration = 0.5;
  double transitionDuration(const ui::ViewControllerContextTransitioning*) const override { return kDuration; }
  void animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> ctx) override;
};

}  // namespace sonvelle

#pragma once

#include <memory>

#include "platform/ui/view_controller.h"

namespace sonvelle {

// Pop from the editor back to the home screen: the editor's thumbnail view flies back onto the
// project's cell, then fades out after the transition has completed.
class BackToAllProjectsAnimator : public ui::ViewControllerAnimatedTransitioning {
public:
  static constexpr double kDuration = 0.5;
  static constexpr double kFadeDuration = 0.2;
  double transitionDuration(const ui::ViewControllerContextTransitioning*) const override { return kDuration; }
  void animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> ctx) override;
};

}  // namespace sonvelle

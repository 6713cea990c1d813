/*
 * Carries the state of one controller transition from its owner to the animator. The owner fills
 * in the public fields; the animator reads them through the overridden getters and ends with
 * completeTransition(), which records the outcome and calls onComplete.
 */
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view_controller.h"

namespace ui::detail {

// What a transition animator is handed: the container, both controllers and their views, and
// the frames they start and end in. completeTransition runs the owner's bookkeeping once.
class TransitionContext : public ViewControllerContextTransitioning {
public:
  std::shared_ptr<View> container;
  std::shared_ptr<ViewController> from, to;
  std::shared_ptr<View> fromV, toV;
  core::Rect finalTo, finalFrom, initialFrom;
  bool animated = false;
  bool cancelled = false;
  bool done = false;
  std::function<void(bool)> onComplete;

  std::shared_ptr<View> containerView() const override { return container; }
  std::shared_ptr<ViewController> fromViewController() const override { return from; }
  std::shared_ptr<ViewController> toViewController() const override { return to; }
  std::shared_ptr<View> fromView() const override { return fromV; }
  std::shared_ptr<View> toView() const override { return toV; }
  // Matches by pointer identity; a controller that is neither side gets a default Rect.
  core::Rect finalFrameForViewController(const ViewController* vc) const override {
    if (vc == to.get()) return finalTo;
    if (vc == from.get()) return finalFrom;
    return {};
  }
  core::Rect initialFrameForViewController(const ViewController* vc) const override {
    if (vc == from.get()) return initialFrom;
    return {};
  }
  bool isAnimated() const override { return animated; }
  bool transitionWasCancelled() const override { return cancelled; }
  void completeTransition(bool didComplete) override {
    if (done) return;
    // Set before the callback, so a nested call returns at once and the callback reads the final
    // cancelled value. Moving onComplete out also frees what it captured once f goes away.
    done = true;
    cancelled = !didComplete;
    auto f = std::move(onComplete);
    if (f) f(didComplete);
  }
};

}  // namespace ui::detail

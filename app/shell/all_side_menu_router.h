#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/view_controller.h"

namespace sonvelle {

// Shows a screen from another one; `info` is free for the router's own use.
class RouterProtocol {
public:
  virtual ~RouterProtocol() = default;
  virtual void routingViewController(ui::ViewController& presenting, const void* info) = 0;
  // Optional: nullopt when the router does not implement it (the side menu's does not).
  virtual std::optional<bool> routingViewController(ui::ViewController& /*presenting*/, const void* /*info*/,
                                                    bool /*animated*/, std::function<void()> /*completion*/) {
    return std::nullopt;
  }
};

// The side menu's staggered entrance and exit: the menu fades while its buttons rise from 50
// points below (presenting) or sink 50 points (dismissing), one after another in pairs.
class AllSideMenuTransitioningAnimator : public ui::ViewControllerAnimatedTransitioning {
public:
  static constexpr double kPresentSeconds = 0.5;
  static constexpr double kDismissSeconds = 0.7;
  static constexpr double kShift = 50;
  static constexpr double kButtonSeconds = 0.3;
  static constexpr double kButtonStagger = 0.02;

  bool isPresenting = true;

  double transitionDuration(const ui::ViewControllerContextTransitioning* ctx) const override;
  void animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> ctx) override;
  // Moves every view's centre by the shift of (toTop, presenting): at once when presenting
  // from below, else each by a short spring after its stagger delay.
  static void changePositionsOfViews(const std::vector<std::shared_ptr<ui::View>>& views, bool toTop,
                                     bool forPresenting);
  static double verticalShift(bool toTop, bool forPresenting);
  static double delayForButton(size_t index) { return double((index + 1) / 2) * kButtonStagger; }
};

// Presents the side menu of the main storyboard with the animator above.
class AllSideMenuRouter : public RouterProtocol,
                          public ui::ViewControllerTransitioningDelegate,
                          public std::enable_shared_from_this<AllSideMenuRouter> {
public:
  static constexpr const char* kSceneIdentifier = "AllSideMenu";

  using RouterProtocol::routingViewController;
  void routingViewController(ui::ViewController& presenting, const void* info) override;
  std::shared_ptr<AllSideMenuTransitioningAnimator> presentingAnimator();

  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresented(
      ui::ViewController* presented, ui::ViewController* presenting, ui::ViewController* source) override;
  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissed(
      ui::ViewController* dismissed) override;

private:
  std::shared_ptr<AllSideMenuTransitioningAnimator> presentingAnimator_;
};

}  // namespace sonvelle

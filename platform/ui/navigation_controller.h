/*
 * Declares a controller that shows one child at a time from a stack, and the delegate that can
 * watch its changes and supply their animation. The public stack calls change the child list and
 * pass through the private transition(), which asks the delegate for an animator and reports
 * before and after. The bar and container are made in loadView(), so the stack can be filled
 * before there is a view.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

// Tells an animator which way to move. Replacing the stack counts as Push when the new top was not
// on it before, otherwise as Pop.
enum class NavigationOperation { None = 0, Push = 1, Pop = 2 };

class NavigationControllerDelegate {
public:
  virtual ~NavigationControllerDelegate() = default;
  // Sent, like didShowViewController, just for changes made on screen; a swap made off screen does
  // not call the delegate.
  virtual void willShowViewController(NavigationController&, ViewController*, bool /*animated*/) {}
  virtual void didShowViewController(NavigationController&, ViewController*, bool /*animated*/) {}
  // Null: the default slide.
  virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForOperation(NavigationController&,
                                                                                               NavigationOperation,
                                                                                               ViewController* /*from*/,
                                                                                               ViewController* /*to*/) {
    return nullptr;
  }
};

// A stack of controllers; the top one's view fills the navigation controller's view (under
// the bar, when shown).
class NavigationController : public ViewController {
public:
  NavigationController() = default;
  explicit NavigationController(std::shared_ptr<ViewController> root);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return childViewControllers(); }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);
  ViewController* topViewController() const;
  // The top controller, or what the navigation controller itself presents.
  ViewController* visibleViewController() const;

  // The completion runs after the change is finished, at once if the view is not loaded or is off
  // screen.
  void pushViewController(std::shared_ptr<ViewController> vc, bool animated,
                          std::function<void()> completion = nullptr);
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc, bool animated);

  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  std::shared_ptr<View> navigationBar() const { return bar_; }
  // Held weakly, so the owner must keep the delegate alive.
  std::weak_ptr<NavigationControllerDelegate> delegate;
  bool isTransitioning() const { return transitioning_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  ViewController* shownChildForTopMost() const override { return topViewController(); }
  ViewController* childViewControllerForStatusBarStyle() const override { return topViewController(); }
  ViewController* childViewControllerForStatusBarHidden() const override { return topViewController(); }

protected:
  std::vector<ViewController*> appearanceChildren() const override;
  // transition() sends the begin and end appearance calls to the children itself.
  bool managesChildAppearance() const override { return true; }

private:
  void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, NavigationOperation op,
                  bool animated, std::vector<std::shared_ptr<ViewController>> leaving,
                  std::function<void()> completion);
  core::Rect contentFrame() const;
  void updateBar();

  std::shared_ptr<View> bar_;
  std::shared_ptr<View> container_;
  // Kept apart from bar_, because it can be set before the bar exists.
  bool barHidden_ = false;
  // True from the start of an on-screen change until its completion; changes made meanwhile are
  // not animated.
  bool transitioning_ = false;
};

}  // namespace ui

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/color.h"
#include "platform/ui/responder.h"
#include "platform/ui/view.h"

namespace ui {

class NavigationController;
class Storyboard;
class Window;

enum class ModalPresentationStyle : int {
  FullScreen = 0,
  PageSheet = 1,
  FormSheet = 2,
  CurrentContext = 3,
  Custom = 4,
  OverFullScreen = 5,
  OverCurrentContext = 6,
  Popover = 7,
  None = -1,
  Automatic = -2
};
enum class ModalTransitionStyle : int { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

struct TraitCollection {
  UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::Light;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::Phone;
};

class ViewController;

// What a custom transition animator gets: the container, both controllers and their views,
// and completeTransition to call when its animation has ended.
class ViewControllerContextTransitioning {
public:
  virtual ~ViewControllerContextTransitioning() = default;
  virtual std::shared_ptr<View> containerView() const = 0;
  virtual std::shared_ptr<ViewController> fromViewController() const = 0;
  virtual std::shared_ptr<ViewController> toViewController() const = 0;
  virtual std::shared_ptr<View> fromView() const = 0;  // null when it stays (over-context)
  virtual std::shared_ptr<View> toView() const = 0;
  virtual core::Rect finalFrameForViewController(const ViewController* vc) const = 0;
  virtual core::Rect initialFrameForViewController(const ViewController* vc) const = 0;
  virtual bool isAnimated() const = 0;
  virtual void completeTransition(bool didComplete) = 0;
  virtual bool transitionWasCancelled() const = 0;
};

class ViewControllerAnimatedTransitioning {
public:
  virtual ~ViewControllerAnimatedTransitioning() = default;
  virtual double transitionDuration(const ViewControllerContextTransitioning* ctx) const = 0;
  // Must add the to-view to the container (if not there) and call completeTransition.
  virtual void animateTransition(std::shared_ptr<ViewControllerContextTransitioning> ctx) = 0;
};

class ViewControllerTransitioningDelegate {
public:
  virtual ~ViewControllerTransitioningDelegate() = default;
  virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForPresented(
      ViewController* /*presented*/, ViewController* /*presenting*/, ViewController* /*source*/) {
    return nullptr;
  }
  virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissed(
      ViewController* /*dismissed*/) {
    return nullptr;
  }
};

// A screen: owns a root view (made on first access), gets appearance and layout callbacks,
// may hold child controllers and present other controllers modally.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
  ViewController();
  explicit ViewController(std::string nibName);
  ~ViewController() override;

  // The root view: loadView (or the view loader set by a storyboard or nib) on first access,
  // then viewDidLoad.
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  void setView(std::shared_ptr<View> v);
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  virtual void loadView();
  void setViewLoader(std::function<std::shared_ptr<View>(ViewController&)> loader) { loader_ = std::move(loader); }
  const std::string& nibName() const { return nibName_; }
  std::weak_ptr<Storyboard> storyboard;

  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void awakeFromNib() {}

  core::Size preferredContentSize;
  // Where a presented controller's view goes inside the area it is presented over.
  virtual core::Rect frameForPresentation(const core::Rect& area) const { return area; }

  const std::string& title() const { return title_; }
  virtual void setTitle(std::string t) { title_ = std::move(t); }

  // Children.
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  ViewController* parentViewController() const { return parent_; }
  void addChildViewController(std::shared_ptr<ViewController> child);  // sends willMove
  void removeFromParentViewController();                               // sends didMove(null)
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
  NavigationController* navigationController() const;
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

  // Modal presentation.
  ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::CoverVertical;
  bool definesPresentationContext = false;
  std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate;
  void presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                             std::function<void()> completion = nullptr);
  void dismissViewController(bool animated, std::function<void()> completion = nullptr);
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }

  // The controller the user sees from root: down through navigation controllers' visible
  // controllers, a container's override and presented controllers.
  static ViewController* topMost(ViewController* root);
  // The child a container shows (navigation: its top); null for plain controllers.
  virtual ViewController* shownChildForTopMost() const { return nullptr; }

  // Status bar.
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
  virtual ViewController* childViewControllerForStatusBarStyle() const { return nullptr; }
  virtual ViewController* childViewControllerForStatusBarHidden() const { return nullptr; }
  void setNeedsStatusBarAppearanceUpdate();
  TraitCollection traitCollection() const;

  // Appearance bookkeeping: containers call these on their children.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }

  Responder* nextResponder() const override;
  // For View: the root view entered or left a window.
  void viewMovedToWindow(Window* oldWindow, Window* newWindow);

protected:
  // Children that get appearance callbacks with this controller (default: those whose view
  // is in this controller's view).
  virtual std::vector<ViewController*> appearanceChildren() const;
  // Containers that manage their children's appearance themselves answer true.
  virtual bool managesChildAppearance() const { return false; }

private:
  void runPresentation(std::shared_ptr<ViewController> host, std::shared_ptr<ViewController> vc, bool animated,
                       std::function<void()> completion);
  void runDismissal(bool animated, std::function<void()> completion);

  std::shared_ptr<View> view_;
  std::function<std::shared_ptr<View>(ViewController&)> loader_;
  std::string nibName_;
  std::string title_;
  std::vector<std::shared_ptr<ViewController>> children_;
  ViewController* parent_ = nullptr;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  bool loadedFromInterface_ = false;
  std::vector<std::weak_ptr<ViewController>> forwarded_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  bool presentedHidesHost_ = false;
  bool transitioning_ = false;
  // The presentation that brings this controller in, while its animation runs.
  std::weak_ptr<ViewControllerContextTransitioning> presentation_;

  friend class NavigationController;
};

}  // namespace ui

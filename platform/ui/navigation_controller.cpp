/*
 * Keeps a stack of controllers in children_ and shows the view of the last one inside container_,
 * below an optional bar. Push, pop and setViewControllers change children_ first and then hand the
 * old and new top to transition(), which swaps the views quietly when off screen or runs an
 * animator on screen. The closing steps of an on-screen change sit in the context's onComplete:
 * views, appearance calls, parent links and delegate. While transitioning_ is set, further stack
 * changes go without animation and layout leaves the top view's frame to the animator.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/label.h"
#include "platform/ui/transition_context.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// The default push and pop: the new screen slides in from the right, the old one moves a
// third of the way left (and the reverse on pop).
class SlideAnimator : public ViewControllerAnimatedTransitioning {
public:
  explicit SlideAnimator(NavigationOperation op) : op_(op) {}
  double transitionDuration(const ViewControllerContextTransitioning*) const override { return 0.35; }
  void animateTransition(std::shared_ptr<ViewControllerContextTransitioning> ctx) override {
    auto c = ctx->containerView();
    auto toV = ctx->toView();
    auto fromV = ctx->fromView();
    core::Rect final = ctx->finalFrameForViewController(ctx->toViewController().get());
    double w = final.size.width;
    if (op_ == NavigationOperation::Push) {
      c->addSubview(toV);
      // Starts one full width to the right, just outside the container.
      toV->setFrame(final.offsetBy(w, 0));
    } else {
      if (fromV)
        c->insertSubviewBelow(toV, fromV.get());
      else
        c->addSubview(toV);
      // At a width of 375 the returning view starts at x = -112.5, where a push leaves the view it
      // covers.
      toV->setFrame(final.offsetBy(-w * 0.3, 0));
    }
    bool push = op_ == NavigationOperation::Push;
    View::animate(
        transitionDuration(ctx.get()), 0, AnimationOptionCurveEaseInOut,
        [&] {
          toV->setFrame(final);
          if (fromV) fromV->setFrame(final.offsetBy(push ? -w * 0.3 : w, 0));
        },
        [ctx, fromV, final](bool) {
          // The outgoing view ends shifted to one side. It is put back without animation, so that
          // its controller can be shown again from a normal frame.
          if (fromV) View::performWithoutAnimation([&] { fromV->setFrame(final); });
          // Ends the transition; without this call transitioning_ would stay set and the closing
          // steps would not run.
          ctx->completeTransition(true);
        });
  }

private:
  NavigationOperation op_;
};

}  // namespace

// No view is loaded here; the root's view is put in place by loadView().
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) {
    addChildViewController(root);
    root->didMoveToParentViewController(this);
  }
}

ViewController* NavigationController::topViewController() const {
  return children_.empty() ? nullptr : children_.back().get();
}

ViewController* NavigationController::visibleViewController() const {
  // A presented controller that is already on its way out no longer counts, so the answer falls
  // back to the top of the stack.
  if (presented_ && !presented_->beingDismissed_) return presented_.get();
  return topViewController();
}

// Controllers below the top are covered, so only the top one takes part when the navigation
// controller itself appears or disappears.
std::vector<ViewController*> NavigationController::appearanceChildren() const {
  if (auto* top = topViewController()) return {top};
  return {};
}

core::Rect NavigationController::contentFrame() const { return container_ ? container_->bounds() : core::Rect{}; }

void NavigationController::loadView() {
  auto v = std::make_shared<View>(Screen::main().bounds());
  v->setBackgroundColor(Color::whiteColor());
  container_ = std::make_shared<View>(v->bounds());
  container_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // The container is added before the bar, so the bar lies over the content and does not shrink
  // it.
  v->addSubview(container_);
  bar_ = std::make_shared<View>();
  bar_->setBackgroundColor(Color(0.97, 0.97, 0.97, 1));
  auto title = std::make_shared<Label>();
  title->setFont(Font::boldSystemFont(17));
  title->setTextAlignment(TextAlignment::Center);
  // updateBar() finds the title label by this tag, so the two must stay the same.
  title->setTag(1);
  bar_->addSubview(title);
  v->addSubview(bar_);
  setView(v);
  // Controllers pushed before the view existed only changed children_; the view of the current top
  // is put in here.
  if (auto* top = topViewController()) {
    auto tv = top->view();
    tv->setFrame(container_->bounds());
    tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container_->addSubview(tv);
  }
  // Has to come after setView(), because updateBar() returns early while view_ is null.
  updateBar();
}

void NavigationController::updateBar() {
  if (!bar_ || !view_) return;
  double top = view_->safeAreaInsets().top;
  // Outside a window the insets are taken from the device profile. With a top inset of 44 the bar
  // is 88 high and the title fills its lower 44.
  if (view_->window() == nullptr) top = Device::current().profile().safeAreaInsets.top;
  bar_->setFrame(core::Rect::make(0, 0, view_->bounds().size.width, top + 44));
  bar_->setHidden(barHidden_);
  if (auto title = std::dynamic_pointer_cast<Label>(bar_->subviewWithTag(1))) {
    // Leaves 60 free on each side; the max keeps the width from going negative in views narrower
    // than 120.
    title->setFrame(core::Rect::make(60, top, std::max(0.0, view_->bounds().size.width - 120), 44));
    title->setText(topViewController() ? topViewController()->title() : "");
  }
}

void NavigationController::viewDidLayoutSubviews() {
  updateBar();
  // During a transition the animator owns the frames, and resetting them here would make the views
  // jump.
  if (!transitioning_)
    if (auto* top = topViewController())
      if (top->view_ && top->view_->superview() == container_.get()) top->view_->setFrame(container_->bounds());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  // Stored even when the bar does not exist yet; loadView() applies it through updateBar().
  barHidden_ = hidden;
  if (!bar_) return;
  // Made transparent before updateBar() unhides it, so the bar fades in without a flash. Hiding
  // takes effect at once, even with `animated`.
  if (animated && !hidden) bar_->setAlpha(0);
  updateBar();
  if (animated && !hidden) View::animate(0.2, [&] { bar_->setAlpha(1); });
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated,
                                              std::function<void()> completion) {
  // A null controller, or one already on this stack, leaves the stack as it is, and completion is
  // not called.
  if (!vc) return;
  if (vc->parent_ == this) {
    core::log("Pushing the same view controller instance more than once is not supported");
    return;
  }
  // Read before addChildViewController() changes children_, or `from` would be the new controller
  // itself.
  auto from = children_.empty() ? nullptr : children_.back();
  vc->movingToParent_ = true;
  addChildViewController(vc);
  if (transitioning_) animated = false;
  transition(from, vc, NavigationOperation::Push, animated, {}, std::move(completion));
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root is not popped: with fewer than two controllers nothing happens and null is returned.
  if (children_.size() < 2) return nullptr;
  auto from = children_.back();
  auto to = children_[children_.size() - 2];
  from->willMoveToParentViewController(nullptr);
  from->movingFromParent_ = true;
  // The controller leaves children_ now but keeps its parent_ until transition() has finished,
  // which is what the bookkeeping there checks.
  children_.pop_back();
  if (transitioning_) animated = false;
  transition(from, to, NavigationOperation::Pop, animated, {from}, nullptr);
  return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (children_.empty()) return {};
  return popToViewController(children_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* target,
                                                                                       bool animated) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == target; });
  // A target that is not on the stack, or is already on top, gives an empty result and no
  // transition.
  if (it == children_.end() || it + 1 == children_.end()) return {};
  // For a stack A, B, C and target A, B and C leave, but only C and A take part in the transition.
  // Copied before the erase, so the leaving controllers stay alive.
  std::vector<std::shared_ptr<ViewController>> leaving(it + 1, children_.end());
  auto to = *it;
  auto from = children_.back();
  for (auto& l : leaving) {
    l->willMoveToParentViewController(nullptr);
    l->movingFromParent_ = true;
  }
  children_.erase(it + 1, children_.end());
  if (transitioning_) animated = false;
  transition(from, to, NavigationOperation::Pop, animated, leaving, nullptr);
  return leaving;
}

// Compares the old and new stacks: controllers in both keep their parent and get no parent
// callbacks. From A, B to A, C, B leaves, C is added and the change runs as a push; from A, B, C
// to A, B it runs as a pop.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
  auto oldTop = children_.empty() ? nullptr : children_.back();
  std::vector<std::shared_ptr<ViewController>> leaving;
  for (auto& c : children_)
    if (std::find(vcs.begin(), vcs.end(), c) == vcs.end()) leaving.push_back(c);
  std::vector<std::shared_ptr<ViewController>> added;
  for (auto& c : vcs)
    if (c && c->parent_ != this) added.push_back(c);
  for (auto& l : leaving) l->willMoveToParentViewController(nullptr);
  for (auto& a : added) {
    if (a->parent_) {
      a->willMoveToParentViewController(nullptr);
      a->removeFromParentViewController();
    }
    a->willMoveToParentViewController(this);
    // Set directly, because children_ is rebuilt as a whole below.
    a->parent_ = this;
  }
  children_.clear();
  for (auto& c : vcs)
    if (c) children_.push_back(c);
  auto newTop = children_.empty() ? nullptr : children_.back();
  // Added controllers below the top are told now; a new top is told when its transition ends.
  for (auto& a : added)
    if (a != newTop) a->didMoveToParentViewController(this);
  bool topIsNew = newTop && std::find(added.begin(), added.end(), newTop) != added.end();
  // With the same top, or an empty stack, there is nothing to animate, so the parent links of the
  // leaving controllers are ended here.
  if (newTop == oldTop || !newTop) {
    for (auto& l : leaving) {
      l->parent_ = nullptr;
      l->didMoveToParentViewController(nullptr);
    }
    if (newTop && topIsNew) newTop->didMoveToParentViewController(this);
    updateBar();
    return;
  }
  auto op = topIsNew ? NavigationOperation::Push : NavigationOperation::Pop;
  if (transitioning_) animated = false;
  transition(oldTop, newTop, op, animated, leaving, nullptr);
}

// Moves the display from `from` to `to`. The caller has already changed children_; `leaving` holds
// the controllers whose parent link ends when the change is done.
void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      NavigationOperation op, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> leaving,
                                      std::function<void()> completion) {
  // Held by the callbacks, so the navigation controller lives until the transition ends. This
  // needs it to be owned by a shared_ptr.
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  bool sendDidMove = op == NavigationOperation::Push;
  auto finishBookkeeping = [self, to, leaving, sendDidMove] {
    for (auto& l : leaving) {
      // A controller that has got another parent in the meantime is left alone.
      if (l->parent_ == self.get()) {
        l->parent_ = nullptr;
        l->didMoveToParentViewController(nullptr);
      }
    }
    if (sendDidMove && to->parent_ == self.get()) to->didMoveToParentViewController(self.get());
    self->updateBar();
  };

  // Nothing to swap yet, and `to` need not load its view: loadView() will place whatever is on top
  // by then.
  if (!isViewLoaded()) {
    finishBookkeeping();
    if (completion) completion();
    return;
  }
  bool visible = appearance_ == AppearanceState::Appeared && view_->window() != nullptr;
  if (!visible) {
    // Off screen (not shown yet, or covered by a full-screen modal): swap the views quietly;
    // the new top gets its callbacks when the navigation controller appears again.
    if (from && from != to && from->view_ && from->view_->superview() == container_.get())
      from->view_->removeFromSuperview();
    auto tv = to->view();
    tv->setFrame(container_->bounds());
    tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    container_->addSubview(tv);
    finishBookkeeping();
    if (completion) completion();
    return;
  }

  // Gets the view before the delegate and appearance callbacks, so they find it loaded.
  auto toView = to->view();
  auto d = delegate.lock();
  if (d) d->willShowViewController(*this, to.get(), animated);
  // Each begin here is matched by an end in onComplete.
  if (from && from != to) from->beginAppearanceTransition(false, animated);
  to->beginAppearanceTransition(true, animated);
  toView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // Set before the animator starts, so that layout passes during the animation leave its frames
  // alone.
  transitioning_ = true;

  auto ctx = std::make_shared<detail::TransitionContext>();
  ctx->container = container_;
  ctx->from = from;
  ctx->to = to;
  ctx->fromV = from ? from->view_ : nullptr;
  ctx->toV = toView;
  ctx->finalTo = container_->bounds();
  ctx->finalFrom = container_->bounds();
  ctx->initialFrom = container_->bounds();
  ctx->animated = animated;
  std::weak_ptr<NavigationControllerDelegate> weakDelegate = delegate;
  // Both the animated and the plain path end here. transitioning_ is cleared before any callback,
  // so a push made from one of them can animate again.
  ctx->onComplete = [self, from, to, animated, finishBookkeeping, completion, weakDelegate](bool) {
    auto* c = self->container_.get();
    if (from && from != to && from->view_ && from->view_->superview() == c) from->view_->removeFromSuperview();
    // Puts the new view in the container if an animator left it elsewhere.
    if (to->view_->superview() != c) c->addSubview(to->view_);
    View::performWithoutAnimation([&] { to->view_->setFrame(c->bounds()); });
    self->transitioning_ = false;
    if (from && from != to) from->endAppearanceTransition();
    to->endAppearanceTransition();
    finishBookkeeping();
    if (auto dd = weakDelegate.lock()) dd->didShowViewController(*self, to.get(), animated);
    Application::shared().updateStatusBarFromControllers();
    if (completion) completion();
  };

  std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
  // The delegate is asked for an animator only when the change is animated; a null answer gives
  // the default slide.
  if (d && animated) animator = d->animationControllerForOperation(*this, op, from.get(), to.get());
  if (!animator && animated) animator = std::make_shared<SlideAnimator>(op);
  if (animator) {
    animator->animateTransition(ctx);
  } else {
    container_->addSubview(toView);
    ctx->completeTransition(true);
  }
}

}  // namespace ui

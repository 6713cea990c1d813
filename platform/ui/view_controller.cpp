/*
 * Runs a controller's life: it makes the root view on first use, pairs the will and did appearance
 * callbacks through a four-state machine, keeps the parent and child links, and carries out modal
 * presentation and dismissal. Both modal paths follow one pattern: links and flags are set, the
 * appearance transitions begin, an animator or a direct call completes the context, and its
 * onComplete ends the appearances and clears the flags. Owning pointers run from parent to child
 * and from presenter to presented, while the links back are raw or weak.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/transition_context.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// Subviews wake before the view that holds them, so an awakeFromNib can count on its subviews
// being awake. The list is a copy, so an override that adds or removes subviews does not disturb
// the loop.
void awakeRecursively(View& v) {
  auto subs = v.subviews();
  for (auto& s : subs) awakeRecursively(*s);
  v.awakeFromNib();
}

// The default modal transition: cover from the bottom, or a cross-fade.
class ModalAnimator : public ViewControllerAnimatedTransitioning {
public:
  ModalAnimator(bool presenting, ModalTransitionStyle style) : presenting_(presenting), style_(style) {}
  double transitionDuration(const ViewControllerContextTransitioning*) const override {
    return style_ == ModalTransitionStyle::CrossDissolve ? 0.2 : 0.3;
  }
  void animateTransition(std::shared_ptr<ViewControllerContextTransitioning> ctx) override {
    auto c = ctx->containerView();
    double d = transitionDuration(ctx.get());
    bool fade = style_ == ModalTransitionStyle::CrossDissolve;
    if (presenting_) {
      auto toV = ctx->toView();
      core::Rect final = ctx->finalFrameForViewController(ctx->toViewController().get());
      c->addSubview(toV);
      View::performWithoutAnimation([&] {
        // The start state is set outside the animation so that only the way to `final` is
        // animated. With a final frame at y 0 and a height of 600, the view starts at y 600, just
        // below its place, and slides up.
        toV->setFrame(fade ? final : final.offsetBy(0, final.size.height));
        if (fade) toV->setAlpha(0);
      });
      View::animate(
          d, 0, AnimationOptionCurveEaseOut,
          [&] {
            if (fade)
              toV->setAlpha(1);
            else
              toV->setFrame(final);
          },
          [ctx](bool) { ctx->completeTransition(true); });
    } else {
      auto fromV = ctx->fromView();
      // Kept because the exit changes the frame, and the completion needs the old one to put it
      // back.
      core::Rect start = fromV->frame();
      View::animate(
          d, 0, AnimationOptionCurveEaseIn,
          [&] {
            if (fade)
              fromV->setAlpha(0);
            else
              fromV->setFrame(start.offsetBy(0, start.size.height));
          },
          [ctx, fromV, start, fade](bool) {
            // Undoes the alpha or frame change of the exit, so a controller that keeps its view
            // can be presented again with the view in its normal state.
            View::performWithoutAnimation([&] {
              if (fade)
                fromV->setAlpha(1);
              else
                fromV->setFrame(start);
            });
            ctx->completeTransition(true);
          });
    }
  }

private:
  bool presenting_;
  ModalTransitionStyle style_;
};

// For these styles the presenter's view leaves the window and the presenter gets disappearance
// callbacks; for the others it stays in place and gets none.
bool hidesHost(ModalPresentationStyle s) {
  return s == ModalPresentationStyle::FullScreen || s == ModalPresentationStyle::CurrentContext;
}

std::string describe(const ViewController* vc) {
  if (!vc) return "(null)";
  return vc->title().empty() ? std::string("<view controller>") : vc->title();
}

}  // namespace

// ViewController ---------------------------------------------------------------------------

ViewController::ViewController() = default;
ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

// The view and the children can outlive this object through other owners, so their raw pointers
// back are cleared. The view may have been handed to another controller since, hence the check
// that it still names this one.
ViewController::~ViewController() {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  for (auto& c : children_) c->parent_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
  // view_ stays null while loadView runs, so a loadView override that calls view() before setView
  // would recurse without end.
  if (!view_) {
    loadView();
    // An override of loadView may set nothing; this fallback keeps the result non-null.
    if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
    if (loadedFromInterface_) awakeRecursively(*view_);
    // view_ is set by now, so viewDidLoad may call view() freely without starting a second load.
    viewDidLoad();
  }
  return view_;
}

// Setting null puts the controller back to unloaded, and the next view() call loads again.
void ViewController::setView(std::shared_ptr<View> v) {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  view_ = std::move(v);
  if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
  // A loader takes precedence over the nib name. If it returns null, the nib is not tried and
  // view() supplies its fallback.
  if (loader_) {
    setView(loader_(*this));
    loadedFromInterface_ = view_ != nullptr;
    return;
  }
  if (!nibName_.empty()) {
    auto objects = Nib::instantiate(nibName_, this);
    // The nib gets this controller as its owner and may have set the view already; the first
    // object is used only when it has not.
    if (!view_ && !objects.empty()) setView(objects.front());
    if (view_) return;
    core::log("Could not load the nib \"{}\"", nibName_);
  }
  // Reached without a loader when there is no nib name or the nib gave no view: the screen is
  // blank white.
  auto v = std::make_shared<View>(Screen::main().bounds());
  v->setBackgroundColor(Color::whiteColor());
  setView(v);
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  if (!child || child.get() == this || child->parent_ == this) return;
  // A controller has one parent at a time, so it leaves the old one with the complete willMove and
  // didMove pair before it joins this one.
  if (child->parent_) {
    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
  }
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  ViewController* p = parent_;
  if (!p) return;
  // The parent's list may hold the last owning pointer; this one keeps the object alive through
  // the erase and the callback after it.
  auto keep = shared_from_this();
  auto& kids = p->children_;
  kids.erase(std::remove(kids.begin(), kids.end(), keep), kids.end());
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
  // Starting at the parent means a navigation controller finds the one around it, not itself. The
  // nearest one wins.
  for (ViewController* c = parent_; c; c = c->parent_)
    if (auto* nav = dynamic_cast<NavigationController*>(c)) return nav;
  return nullptr;
}

// A nested child answers with the presenter of its closest presented ancestor: if A presents N and
// N holds C, C answers A. That lets dismissViewController work from inside a container.
ViewController* ViewController::presentingViewController() const {
  for (const ViewController* c = this; c; c = c->parent_)
    if (auto p = c->presenting_.lock()) return p.get();
  return nullptr;
}

std::vector<ViewController*> ViewController::appearanceChildren() const {
  std::vector<ViewController*> out;
  if (!view_) return out;
  // Reads view_ directly so that asking does not load a child's view. A child that shares this
  // controller's own view is left out.
  for (auto& c : children_)
    if (c->view_ && c->view_->isDescendantOfView(view_.get()) && c->view_.get() != view_.get()) out.push_back(c.get());
  return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  auto keep = shared_from_this();
  if (appearing) {
    // A repeated call in the same direction does nothing, but a reversal is accepted: from
    // Appearing, a disappearance starts at once and viewDidAppear is skipped.
    if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
    // Loading here puts viewDidLoad before viewWillAppear and gives appearanceChildren a view to
    // test against.
    view();
    appearance_ = AppearanceState::Appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::Disappearing || appearance_ == AppearanceState::Disappeared) return;
    appearance_ = AppearanceState::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  // Records which children were begun, so that endAppearanceTransition ends those same ones even
  // if the view tree changes in between.
  forwarded_.clear();
  if (!shouldAutomaticallyForwardAppearanceMethods()) return;
  for (ViewController* c : appearanceChildren()) {
    forwarded_.push_back(c->weak_from_this());
    c->beginAppearanceTransition(appearing, animated);
  }
}

// The state picks the did callback, with the animated flag saved at the start. In a settled state
// the call does nothing, so an unmatched end sends no callback.
void ViewController::endAppearanceTransition() {
  auto keep = shared_from_this();
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  movingToParent_ = movingFromParent_ = false;
  // Taken out before the loop because a child's callback may start a new transition, which refills
  // forwarded_.
  auto fw = std::move(forwarded_);
  forwarded_.clear();
  for (auto& w : fw)
    if (auto c = w.lock()) c->endAppearanceTransition();
}

void ViewController::viewMovedToWindow(Window* oldWindow, Window* newWindow) {
  // A plain child's view entering or leaving a shown parent's window gets the callbacks
  // (containers drive their own children).
  if (!parent_ || parent_->managesChildAppearance() || !parent_->shouldAutomaticallyForwardAppearanceMethods()) return;
  if (parent_->appearance_ != AppearanceState::Appeared) return;
  // Needs one null window, so a move straight from one window to another sends nothing. The state
  // check keeps a child already begun by its parent from starting twice. With no animation to wait
  // for, begin and end run back to back.
  if (newWindow && !oldWindow && appearance_ == AppearanceState::Disappeared) {
    beginAppearanceTransition(true, false);
    endAppearanceTransition();
  } else if (!newWindow && oldWindow && appearance_ == AppearanceState::Appeared) {
    beginAppearanceTransition(false, false);
    endAppearanceTransition();
  }
}

Responder* ViewController::nextResponder() const {
  if (view_ && view_->superview()) return view_->superview();
  if (parent_) return parent_;
  if (auto p = presenting_.lock()) return p.get();
  return nullptr;
}

ViewController* ViewController::topMost(ViewController* root) {
  ViewController* c = root;
  // The cap ends the walk if shownChildForTopMost overrides ever form a loop.
  for (int guard = 0; c && guard < 1000; ++guard) {
    // A presented controller lies over the children, so it is followed first. One being dismissed
    // is passed over, so the answer is the controller that will remain.
    if (c->presented_ && !c->presented_->beingDismissed_) {
      c = c->presented_.get();
      continue;
    }
    if (ViewController* shown = c->shownChildForTopMost()) {
      c = shown;
      continue;
    }
    break;
  }
  return c;
}

void ViewController::setNeedsStatusBarAppearanceUpdate() { Application::shared().updateStatusBarFromControllers(); }

TraitCollection ViewController::traitCollection() const {
  return {currentUserInterfaceStyle(), Device::current().userInterfaceIdiom()};
}

// Presentation -------------------------------------------------------------------------------

void ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> completion) {
  if (!vc) return;
  bool context = vc->modalPresentationStyle == ModalPresentationStyle::CurrentContext ||
                 vc->modalPresentationStyle == ModalPresentationStyle::OverCurrentContext;
  // The host is the outermost ancestor, or for the current-context styles the nearest one that
  // defines a context. A screen inside a navigation controller thus presents full screen from the
  // navigation controller, and that is where presented_ is set.
  ViewController* h = this;
  if (context)
    while (h->parent_ && !h->definesPresentationContext) h = h->parent_;
  else
    while (h->parent_) h = h->parent_;
  // A host presents one controller at a time. A refused presentation is logged and its completion
  // does not run.
  if (h->presented_) {
    core::log("Attempt to present {} on {} which is already presenting {}", describe(vc.get()), describe(h),
              describe(h->presented_.get()));
    return;
  }
  if (vc->parent_ || vc->presenting_.lock() || vc == h->shared_from_this()) {
    core::log("Attempt to present {} which is already shown", describe(vc.get()));
    return;
  }
  // runPresentation takes its container and area from this window without checking it again.
  if (!h->view_ || !h->view_->window()) {
    core::log("Attempt to present {} on {} whose view is not in the window hierarchy", describe(vc.get()), describe(h));
    return;
  }
  runPresentation(h->shared_from_this(), std::move(vc), animated, std::move(completion));
}

void ViewController::runPresentation(std::shared_ptr<ViewController> host, std::shared_ptr<ViewController> vc,
                                     bool animated, std::function<void()> completion) {
  Window* w = host->view_->window();
  bool hides = hidesHost(vc->modalPresentationStyle);
  bool context = vc->modalPresentationStyle == ModalPresentationStyle::CurrentContext ||
                 vc->modalPresentationStyle == ModalPresentationStyle::OverCurrentContext;
  // The links and flags come before vc->view(), so viewDidLoad can already ask who presents it and
  // whether it is being presented.
  host->presented_ = vc;
  vc->presenting_ = host;
  vc->presentedHidesHost_ = hides;
  vc->beingPresented_ = true;
  auto toView = vc->view();
  // Current-context styles are laid out over the host view's area, the others over the whole
  // window; the controller may then choose a smaller frame within it.
  core::Rect final =
      vc->frameForPresentation(context ? host->view_->convertRectToView(host->view_->bounds(), nullptr) : w->bounds());

  auto ctx = std::make_shared<detail::TransitionContext>();
  ctx->container = w->shared_from_this();
  ctx->from = host;
  ctx->to = vc;
  ctx->fromV = hides ? host->view_ : nullptr;
  ctx->toV = toView;
  ctx->finalTo = final;
  ctx->finalFrom = host->view_->frame();
  ctx->initialFrom = host->view_->frame();
  ctx->animated = animated;
  std::weak_ptr<View> container = ctx->container;
  // Holds both controllers until the transition ends, but the container only weakly, so this
  // closure does not keep the window alive.
  ctx->onComplete = [host, vc, hides, final, container, completion](bool) {
    auto c = container.lock();
    // Makes the end state the same whatever the animator did: the view is in the container and at
    // its final frame.
    if (c && !vc->view_->superview()) c->addSubview(vc->view_);
    View::performWithoutAnimation([&] { vc->view_->setFrame(final); });
    // The presenter's view goes only now because it is still seen behind the incoming one during
    // the animation.
    if (hides && host->view_) host->view_->removeFromSuperview();
    vc->beingPresented_ = false;
    vc->presentation_.reset();
    if (hides) host->endAppearanceTransition();
    vc->endAppearanceTransition();
    Application::shared().updateStatusBarFromControllers();
    if (completion) completion();
  };

  if (hides) host->beginAppearanceTransition(false, animated);
  vc->beginAppearanceTransition(true, animated);
  // Lets runDismissal finish this presentation early. The link is weak because the context's
  // closure owns vc, and a strong one would form a cycle.
  vc->presentation_ = ctx;

  std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
  if (auto td = vc->transitioningDelegate.lock(); td && animated)
    animator = td->animationControllerForPresented(vc.get(), host.get(), this);
  if (!animator && animated) animator = std::make_shared<ModalAnimator>(true, vc->modalTransitionStyle);
  if (animator) {
    animator->animateTransition(ctx);
  } else {
    w->addSubview(toView);
    toView->setFrame(final);
    ctx->completeTransition(true);
  }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  std::shared_ptr<ViewController> host;
  // A controller that presents something dismisses that, otherwise it is dismissed itself. With A
  // presenting M1 and M1 presenting M2, a call on A closes both and a call on M1 closes only M2.
  if (presented_)
    host = shared_from_this();
  else if (ViewController* p = presentingViewController())
    host = p->shared_from_this();
  if (!host || !host->presented_) {
    if (completion) completion();
    return;
  }
  host->runDismissal(animated, std::move(completion));
}

void ViewController::runDismissal(bool animated, std::function<void()> completion) {
  auto host = shared_from_this();
  if (!presented_ || presented_->beingDismissed_) return;
  // A presentation still sliding in ends here, as if its animation had run out: its bookkeeping
  // (presenter out of the window, appearance ends, completion) must not land after this
  // dismissal has put the presenter back. The dismissal then starts from where the view is.
  for (int guard = 0; guard < 100; ++guard) {
    // Each pass completes the arriving controller nearest the host, then scans afresh, because the
    // completion may run code that changes the chain.
    std::shared_ptr<ViewControllerContextTransitioning> running;
    for (auto c = presented_; c && !running; c = c->presented_)
      if (c->beingPresented_) running = c->presentation_.lock();
    if (!running) break;
    running->completeTransition(true);
  }
  std::vector<std::shared_ptr<ViewController>> chain;
  for (auto c = presented_; c; c = c->presented_) chain.push_back(c);
  // Completions run by the loop above may have dismissed the chain already, so it is checked
  // again.
  if (chain.empty() || chain.front()->beingDismissed_) return;
  auto top = chain.back();
  for (auto& c : chain) c->beingDismissed_ = true;
  Window* w = top->view_ ? top->view_->window() : nullptr;
  if (!w && host->view_) w = host->view_->window();

  // Everything under the top one leaves without animation; it shows only if it was visible.
  std::vector<std::shared_ptr<ViewController>> begun;
  // Starts one below the top, which gets its own, possibly animated, transition. In a stack of two
  // full-screen modals the lower one is already Disappeared, so it gets no callbacks.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    if ((*it)->appearance_ == AppearanceState::Appeared) {
      (*it)->beginAppearanceTransition(false, false);
      begun.push_back(*it);
    }
  }
  // A host that stayed visible under the presentation is still Appeared, so it gets neither
  // callbacks nor a to-view.
  bool hostReappears = host->appearance_ != AppearanceState::Appeared;
  top->beginAppearanceTransition(false, animated);
  if (hostReappears && w && host->view_) {
    // The host's view goes under the lowest presented view, so it is uncovered as the modal
    // leaves; failing that, it goes to the very bottom.
    View* lowest = chain.front()->view_.get();
    if (!host->view_->superview()) {
      if (lowest && lowest->superview() == w)
        w->insertSubviewBelow(host->view_, lowest);
      else
        w->insertSubview(host->view_, 0);
    }
    // The window may have changed size while the root's view was out of it.
    if (!host->parent_ && !host->presenting_.lock() && w->rootViewController() == host)
      View::performWithoutAnimation([&] { host->view_->setFrame(w->bounds()); });
    host->beginAppearanceTransition(true, animated);
  }

  auto ctx = std::make_shared<detail::TransitionContext>();
  ctx->container = w ? w->shared_from_this() : host->view_;
  ctx->from = top;
  ctx->to = host;
  ctx->fromV = top->view_;
  ctx->toV = hostReappears ? host->view_ : nullptr;
  ctx->finalTo = host->view_ ? host->view_->frame() : core::Rect{};
  ctx->initialFrom = top->view_ ? top->view_->frame() : core::Rect{};
  ctx->finalFrom = ctx->initialFrom;
  ctx->animated = animated;
  ctx->onComplete = [host, chain, top, begun, hostReappears, completion](bool) {
    for (auto& c : chain)
      if (c->view_) c->view_->removeFromSuperview();
    for (auto& c : begun) c->endAppearanceTransition();
    top->endAppearanceTransition();
    if (hostReappears) host->endAppearanceTransition();
    // Links are cleared after the did callbacks, which can therefore still ask for the presenter.
    // The captured chain keeps the controllers alive once presented_ no longer owns them.
    host->presented_.reset();
    for (auto& c : chain) {
      c->presenting_.reset();
      c->presented_.reset();
      c->beingDismissed_ = false;
    }
    Application::shared().updateStatusBarFromControllers();
    if (completion) completion();
  };

  std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
  if (auto td = top->transitioningDelegate.lock(); td && animated)
    animator = td->animationControllerForDismissed(top.get());
  // Without a view there is nothing to slide, so the context is completed directly.
  if (!animator && animated && top->view_) animator = std::make_shared<ModalAnimator>(false, top->modalTransitionStyle);
  if (animator)
    animator->animateTransition(ctx);
  else
    ctx->completeTransition(true);
}

}  // namespace ui

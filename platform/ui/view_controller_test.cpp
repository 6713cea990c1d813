// Life-cycle order of push, pop, modal presentation (full screen and over context, push
// under a modal), child controllers, layout callbacks and the top-most lookup.
#include "platform/ui/test_support.h"

namespace {

using namespace ui;
using ui::testing::RecordingController;
using Log = std::vector<std::string>;

// Recording controllers made by one test share a single log, so its order holds across
// controllers. take() empties it, so each check covers only what happened since the previous one.
class Controllers : public ui::testing::UITest {
protected:
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<RecordingController> make(const std::string& name) {
    return std::make_shared<RecordingController>(name, log);
  }
  Log take() {
    Log out = *log;
    log->clear();
    return out;
  }
};

TEST_F(Controllers, ViewLoadsLazilyOnce) {
  auto a = make("A");
  EXPECT_FALSE(a->isViewLoaded());
  auto v = a->view();
  EXPECT_TRUE(a->isViewLoaded());
  // The second call gives back the cached view; the single log entry checked next shows that
  // viewDidLoad did not run again.
  EXPECT_EQ(a->view(), v);
  EXPECT_EQ(take(), Log{"A.viewDidLoad"});
  EXPECT_EQ(v->viewController(), a.get());
  EXPECT_EQ(v->nextResponder(), a.get());
}

TEST_F(Controllers, WindowRootAppearsWhenMadeVisible) {
  auto a = make("A");
  window = std::make_shared<Window>();
  window->setRootViewController(a);
  // Setting the root loads its view, but the appearance callbacks wait until the window is made
  // visible.
  EXPECT_EQ(take(), Log{"A.viewDidLoad"});
  window->makeKeyAndVisible();
  EXPECT_EQ(take(), (Log{"A.viewWillAppear", "A.viewDidAppear"}));
  EXPECT_EQ(Application::shared().keyWindow(), window.get());
  EXPECT_EQ(a->view()->frame(), window->bounds());
}

TEST_F(Controllers, AViewOutlivingItsWindowForgetsIt) {
  auto a = make("A");
  makeWindow(a);
  auto child = std::make_shared<View>();
  a->view()->addSubview(child);
  EXPECT_EQ(child->window(), window.get());
  window.reset();
  // The views live on through `a`, so their link to the window must have been cleared when it went
  // away.
  EXPECT_EQ(a->view()->window(), nullptr);
  EXPECT_EQ(child->window(), nullptr);
  // Presenting from a controller that is not in a window is refused, not a crash.
  auto m = make("M");
  a->presentViewController(m, false);
  // The refusal comes before any link is set, so M is left without a presenter.
  EXPECT_EQ(m->presentingViewController(), nullptr);
}

TEST_F(Controllers, PushAndPopAnimatedOnTheClock) {
  auto a = make("A"), b = make("B");
  auto nav = std::make_shared<NavigationController>(a);
  makeWindow(nav);
  // Drops the entries of the first appearance, so the checks below start with the push.
  take();
  bool pushed = false;
  nav->pushViewController(b, true, [&] { pushed = true; });
  EXPECT_EQ(nav->topViewController(), b.get());
  EXPECT_EQ(take(), (Log{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear"}));
  EXPECT_TRUE(nav->isTransitioning());
  // The slide is sampled at 0.2 s, while it still runs, and at 0.4 s, when it is over. The will
  // callbacks came with the push itself; the did callbacks and the completion wait for the end.
  advance(0.2);
  EXPECT_TRUE(log->empty());
  EXPECT_FALSE(pushed);
  advance(0.2);
  EXPECT_EQ(take(), (Log{"A.viewDidDisappear", "B.viewDidAppear"}));
  EXPECT_TRUE(pushed);
  EXPECT_EQ(b->navigationController(), nav.get());
  // The covered controller's view leaves the hierarchy, though its controller stays on the stack.
  EXPECT_EQ(a->view()->superview(), nullptr);

  auto popped = nav->popViewController(true);
  EXPECT_EQ(popped, b);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(take(), (Log{"B.viewWillDisappear", "A.viewWillAppear"}));
  advance(0.4);
  EXPECT_EQ(take(), (Log{"B.viewDidDisappear", "A.viewDidAppear"}));
  // The popped controller is kept alive by `b` and `popped`, but it no longer has a parent.
  EXPECT_EQ(b->parentViewController(), nullptr);
  EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
}

TEST_F(Controllers, PushInsideATransactionCompletesWhenTheSlideEnds) {
  auto a = make("A"), b = make("B");
  auto nav = std::make_shared<NavigationController>(a);
  makeWindow(nav);
  bool done = false;
  Transaction::begin();
  // The push has no completion of its own here; the transaction has to wait for the animation
  // started inside it.
  Transaction::setCompletionBlock([&] { done = true; });
  nav->pushViewController(b, true);
  Transaction::commit();
  // Still sliding at 0.3 s and finished at 0.36 s, which pins the end of the slide between the
  // two.
  advance(0.3);
  EXPECT_FALSE(done);
  advance(0.06);
  EXPECT_TRUE(done);
}

TEST_F(Controllers, NavigationDelegateSuppliesCustomAnimators) {
  // A fade that takes 1 s, used only for pushes.
  struct Fade : ViewControllerAnimatedTransitioning {
    double transitionDuration(const ViewControllerContextTransitioning*) const override { return 1; }
    void animateTransition(std::shared_ptr<ViewControllerContextTransitioning> ctx) override {
      auto to = ctx->toView();
      // The animator has to add the view and give it its final frame itself before it fades it in.
      ctx->containerView()->addSubview(to);
      to->setFrame(ctx->finalFrameForViewController(ctx->toViewController().get()));
      to->setAlpha(0);
      // completeTransition leads to the did callbacks; without it, B would stay in Appearing.
      View::animate(
          1, [&] { to->setAlpha(1); }, [ctx](bool) { ctx->completeTransition(true); });
    }
  };
  struct Delegate : NavigationControllerDelegate {
    std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForOperation(NavigationController&,
                                                                                         NavigationOperation op,
                                                                                         ViewController*,
                                                                                         ViewController*) override {
      ++asked;
      // Null for a pop hands the transition back to the default slide, yet the question still
      // counts in `asked`.
      return op == NavigationOperation::Push ? std::make_shared<Fade>() : nullptr;
    }
    void didShowViewController(NavigationController&, ViewController* vc, bool) override { shown = vc; }
    int asked = 0;
    ViewController* shown = nullptr;
  };
  auto a = make("A"), b = make("B");
  auto nav = std::make_shared<NavigationController>(a);
  auto d = std::make_shared<Delegate>();
  nav->delegate = d;
  makeWindow(nav);
  take();
  nav->pushViewController(b, true);
  // The default slide would be over by 0.5 s, as the push test above shows, so a B that is still
  // Appearing proves that the 1 s fade is in use.
  advance(0.5);
  EXPECT_EQ(b->appearanceState(), AppearanceState::Appearing);
  advance(0.5);
  EXPECT_EQ(b->appearanceState(), AppearanceState::Appeared);
  EXPECT_EQ(d->shown, b.get());
  nav->popViewController(true);  // the default slide
  advance(0.35);
  EXPECT_EQ(a->appearanceState(), AppearanceState::Appeared);
  // One question for the push and one for the pop, although the pop got no animator.
  EXPECT_EQ(d->asked, 2);
  nav->pushViewController(b, false);  // not animated: no animator asked
  EXPECT_EQ(d->asked, 2);
}

TEST_F(Controllers, PopToRootSkipsTheMiddleAndUnanimatedIsImmediate) {
  auto a = make("A"), b = make("B"), c = make("C");
  auto nav = std::make_shared<NavigationController>(a);
  makeWindow(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  take();
  // Without animation the will and did callbacks all land inside this call, so the clock is not
  // advanced.
  auto gone = nav->popToRootViewController(false);
  EXPECT_EQ(gone.size(), 2u);
  // B was never on screen again: no callbacks for it.
  EXPECT_EQ(take(), (Log{"C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear"}));
  EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(Controllers, FullScreenModalHidesThePresenter) {
  auto a = make("A"), m = make("M");
  makeWindow(a);
  take();
  int done = 0;
  a->presentViewController(m, true, [&] { ++done; });
  // M's view loads first, then the presenter starts to disappear before M starts to appear.
  EXPECT_EQ(take(), (Log{"M.viewDidLoad", "A.viewWillDisappear", "M.viewWillAppear"}));
  EXPECT_TRUE(m->isBeingPresented());
  // The default cover transition lasts 0.3 s, so one advance ends it.
  advance(0.3);
  EXPECT_EQ(take(), (Log{"A.viewDidDisappear", "M.viewDidAppear"}));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(a->presentedViewController(), m);
  EXPECT_EQ(m->presentingViewController(), a.get());
  EXPECT_EQ(a->view()->window(), nullptr);  // out of the window while covered

  // Presenting again from a presenter that already presents is refused.
  auto other = make("O");
  a->presentViewController(other, false);
  EXPECT_EQ(other->presentingViewController(), nullptr);

  m->dismissViewController(true, [&] { ++done; });
  EXPECT_EQ(take(), (Log{"M.viewWillDisappear", "A.viewWillAppear"}));
  // The count is still 1 because the dismissal's completion waits for the slide-out to end.
  EXPECT_EQ(done, 1);
  advance(0.3);
  EXPECT_EQ(take(), (Log{"M.viewDidDisappear", "A.viewDidAppear"}));
  EXPECT_EQ(done, 2);
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(a->view()->window(), window.get());
}

TEST_F(Controllers, DismissWhileSlidingInPutsThePresenterBack) {
  struct Case {
    const char* name;
    double after;  // seconds of the slide-in before the dismissal
    bool animated;
  };
  // The cases vary when the dismissal comes, at half of the 0.3 s slide or before the clock moves,
  // and whether it is animated. The callbacks and the end state must be the same for each.
  const Case cases[] = {
      {"half-way, animated", 0.15, true},
      {"before the first frame, animated", 0, true},
      {"half-way, at once", 0.15, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = make("A"), m = make("M");
    makeWindow(a);
    take();
    int presented = 0, dismissed = 0;
    a->presentViewController(m, true, [&] { ++presented; });
    advance(c.after);
    // Read just before the dismissal, as the position the slide-in has reached at that moment.
    const double shownAt = m->view()->layer()->presentationPosition().y;
    m->dismissViewController(c.animated, [&] { ++dismissed; });
    // The dismissal takes the view from where it is, with no jump to the end of the slide-in.
    if (c.animated) EXPECT_DOUBLE_EQ(m->view()->layer()->presentationPosition().y, shownAt);
    // Longer than the 0.3 s exit, so anything left over from the interrupted slide-in would also
    // have fired by now.
    advance(0.5);
    // The presentation is closed with its did callbacks before the dismissal sends its first will
    // callback, so the two never interleave.
    EXPECT_EQ(take(),
              (Log{"M.viewDidLoad", "A.viewWillDisappear", "M.viewWillAppear", "A.viewDidDisappear", "M.viewDidAppear",
                   "M.viewWillDisappear", "A.viewWillAppear", "M.viewDidDisappear", "A.viewDidAppear"}));
    // Completing the presentation early must not let its completion run again later.
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(a->view()->window(), window.get());
    EXPECT_EQ(m->view()->window(), nullptr);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(a->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(m->appearanceState(), AppearanceState::Disappeared);
    EXPECT_FALSE(m->isBeingPresented());
    EXPECT_EQ(ViewController::topMost(a.get()), a.get());
  }
}

TEST_F(Controllers, OverCurrentContextKeepsThePresenterWithoutCallbacks) {
  auto a = make("A"), m = make("M");
  makeWindow(a);
  take();
  m->modalPresentationStyle = ModalPresentationStyle::OverCurrentContext;
  a->presentViewController(m, false);
  // A is missing from the log because this style leaves the presenter in the window and visible.
  EXPECT_EQ(take(), (Log{"M.viewDidLoad", "M.viewWillAppear", "M.viewDidAppear"}));
  EXPECT_EQ(a->view()->window(), window.get());
  EXPECT_EQ(a->appearanceState(), AppearanceState::Appeared);
  m->dismissViewController(false);
  EXPECT_EQ(take(), (Log{"M.viewWillDisappear", "M.viewDidDisappear"}));
}

TEST_F(Controllers, ControllerPushedUnderAFullScreenModalAppearsOnDismiss) {
  // Home presents the music screen full screen; once it is up, the editor is pushed under it
  // without animation. The editor comes on screen only when the music screen goes away.
  auto home = make("Home"), editor = make("Editor"), music = make("Music");
  auto nav = std::make_shared<NavigationController>(home);
  makeWindow(nav);
  auto musicNav = std::make_shared<NavigationController>(music);
  musicNav->setNavigationBarHidden(true);
  take();
  // The push runs in the presentation's completion, when Home has already disappeared and the
  // navigation controller is out of the window.
  home->presentViewController(musicNav, true, [&] { nav->pushViewController(editor, false); });
  advance(0.3);
  // The editor's view is loaded by the push, but its appearance callbacks are held back while the
  // modal covers it.
  EXPECT_EQ(take(), (Log{"Music.viewDidLoad", "Home.viewWillDisappear", "Music.viewWillAppear", "Home.viewDidDisappear",
                         "Music.viewDidAppear", "Editor.viewDidLoad"}));
  EXPECT_EQ(nav->topViewController(), editor.get());
  EXPECT_EQ(nav->presentedViewController(), musicNav);  // presented by the root-most controller
  // The lookup goes from nav to the presented musicNav, then to the controller that one shows.
  EXPECT_EQ(ViewController::topMost(nav.get()), music.get());

  // Called on the inner controller: the search for a presenter climbs from music to musicNav,
  // which is the one presented.
  music->dismissViewController(true);
  // The returning navigation controller passes the appearance to its current top, the editor, and
  // not to Home, which was on top when the modal came up.
  EXPECT_EQ(take(), (Log{"Music.viewWillDisappear", "Editor.viewWillAppear"}));
  advance(0.3);
  EXPECT_EQ(take(), (Log{"Music.viewDidDisappear", "Editor.viewDidAppear"}));
  EXPECT_EQ(ViewController::topMost(nav.get()), editor.get());
  EXPECT_EQ(home->appearanceState(), AppearanceState::Disappeared);
}

TEST_F(Controllers, DismissingAChainClosesEverythingAbove) {
  auto a = make("A"), m1 = make("M1"), m2 = make("M2");
  makeWindow(a);
  a->presentViewController(m1, false);
  m1->presentViewController(m2, false);
  // The walk follows presented controllers link by link, from A through M1 to M2.
  EXPECT_EQ(ViewController::topMost(a.get()), m2.get());
  take();
  bool done = false;
  // A presents M1, so the call on A closes M1 and, with it, M2 above it.
  a->dismissViewController(true, [&] { done = true; });
  advance(0.3);
  EXPECT_TRUE(done);
  // M1 was hidden behind M2 and stays hidden until it is gone, so only the top controller and the
  // host get callbacks.
  EXPECT_EQ(take(), (Log{"M2.viewWillDisappear", "A.viewWillAppear", "M2.viewDidDisappear", "A.viewDidAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  // The links are cleared along the whole chain, not just at the host.
  EXPECT_EQ(m1->presentingViewController(), nullptr);
  // Nothing presented: the completion still runs.
  bool again = false;
  a->dismissViewController(false, [&] { again = true; });
  EXPECT_TRUE(again);
}

TEST_F(Controllers, ChildControllersFollowTheirParent) {
  auto parent = make("P"), child = make("C");
  makeWindow(parent);
  take();
  // A child added to a shown parent appears when its view enters the window.
  parent->addChildViewController(child);
  // child->view() loads C first. Its view then enters the window of a parent that has already
  // appeared, so begin and end run at once.
  parent->view()->addSubview(child->view());
  child->didMoveToParentViewController(parent.get());
  EXPECT_EQ(take(), (Log{"C.viewDidLoad", "C.viewWillAppear", "C.viewDidAppear"}));
  // Covered by a full-screen modal, both disappear, parent first.
  auto m = make("M");
  parent->presentViewController(m, false);
  // Each half of a transition goes to the parent and then on to its child, so both will callbacks
  // of the hidden pair come before M's.
  EXPECT_EQ(take(), (Log{"M.viewDidLoad", "P.viewWillDisappear", "C.viewWillDisappear", "M.viewWillAppear",
                         "P.viewDidDisappear", "C.viewDidDisappear", "M.viewDidAppear"}));
  m->dismissViewController(false);
  take();
  // The view has to leave while C still has its parent: viewMovedToWindow does nothing without
  // one, and the disappearance callbacks would be lost.
  child->view()->removeFromSuperview();
  child->removeFromParentViewController();
  EXPECT_EQ(take(), (Log{"C.viewWillDisappear", "C.viewDidDisappear"}));
  EXPECT_TRUE(parent->childViewControllers().empty());
}

TEST_F(Controllers, LayoutCallbacksOnEachLayoutPass) {
  auto a = make("A");
  makeWindow(a);
  a->logLayout = true;
  take();
  window->layoutIfNeeded();
  EXPECT_EQ(take(), (Log{"A.viewWillLayoutSubviews", "A.viewDidLayoutSubviews"}));
  // No layout is pending after the first pass, so this one reaches no controller.
  window->layoutIfNeeded();
  EXPECT_TRUE(log->empty());
  // Marks the view again so that the next pass has work to do.
  a->view()->setNeedsLayout();
  window->renderImage(1);  // rendering lays out first
  EXPECT_EQ(take(), (Log{"A.viewWillLayoutSubviews", "A.viewDidLayoutSubviews"}));
}

TEST_F(Controllers, StatusBarFollowsTheTopMostController) {
  // Overrides both status bar answers, so that each one can be told apart from the defaults.
  struct Light : ViewController {
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
    bool prefersStatusBarHidden() const override { return true; }
  };
  auto light = std::make_shared<Light>();
  auto nav = std::make_shared<NavigationController>(light);
  makeWindow(nav);
  // The bar takes its values from the controller inside the navigation controller, without any
  // update call from the test.
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::LightContent);
  EXPECT_TRUE(Application::shared().isStatusBarHidden());
  // A plain controller on top brings the default answers back, so the bar follows a push as well.
  nav->pushViewController(std::make_shared<ViewController>(), false);
  EXPECT_EQ(Application::shared().statusBarStyle(), StatusBarStyle::Default);
  EXPECT_FALSE(Application::shared().isStatusBarHidden());
}

TEST_F(Controllers, StoryboardRegistryBuildsScreensAndCountsLoads) {
  struct Scene : ViewController {
    std::shared_ptr<Label> titleLabel;  // an outlet
    bool awoke = false;
    void awakeFromNib() override { awoke = true; }
  };
  Storyboard::registerViewController("Main", "Screen", [](Storyboard&) {
    auto vc = std::make_shared<Scene>();
    // The loader runs on the first access to the view, not here. It gets the controller as an
    // argument, and the cast holds because this loader is set only on a Scene.
    vc->setViewLoader([](ViewController& owner) {
      auto v = std::make_shared<View>(Screen::main().bounds());
      auto l = std::make_shared<Label>();
      v->addSubview(l);
      static_cast<Scene&>(owner).titleLabel = l;
      return v;
    });
    return vc;
  });
  // The count is compared with its starting value, so earlier loads of the same name do not
  // matter.
  int before = Storyboard::loadCount("Main");
  auto sb = Storyboard::storyboardWithName("Main");
  ASSERT_TRUE(sb);
  EXPECT_EQ(Storyboard::loadCount("Main"), before + 1);
  auto vc = std::dynamic_pointer_cast<Scene>(sb->instantiateViewControllerWithIdentifier("Screen"));
  ASSERT_TRUE(vc);
  // The controller wakes when it is instantiated, while its view is still unloaded.
  EXPECT_TRUE(vc->awoke);
  EXPECT_FALSE(vc->titleLabel);  // outlets bind when the view loads
  vc->loadViewIfNeeded();
  EXPECT_TRUE(vc->titleLabel);
  EXPECT_EQ(sb->instantiateInitialViewController() != vc, true);
  // An unknown identifier or storyboard name gives null, so callers have to check the result.
  EXPECT_FALSE(sb->instantiateViewControllerWithIdentifier("Nope"));
  EXPECT_FALSE(Storyboard::storyboardWithName("Missing"));

  Nib::registerNib("LaunchScreen",
                   [](ViewController*) { return std::vector<std::shared_ptr<View>>{std::make_shared<View>()}; });
  EXPECT_EQ(Nib::instantiate("LaunchScreen").size(), 1u);
  // An unknown nib gives an empty list; ViewController::loadView relies on this to fall back to a
  // blank view.
  EXPECT_TRUE(Nib::instantiate("Missing").empty());
  // Takes the storyboard out of the static registry again, so tests that run later do not find it.
  Storyboard::unregisterStoryboard("Main");
}

}  // namespace

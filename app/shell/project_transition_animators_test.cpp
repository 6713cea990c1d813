/*
 * Runs the thumbnail flight between a fake home and a fake editor and checks views, frames and
 * callback order at chosen moments. Both fakes write to one shared log, so the order of calls
 * across the two screens is visible. Most tests go through a navigation controller whose delegate
 * asks ProjectTransitionAnimators, while the cancellation test hands an animator a context built
 * by hand. Time moves through advance, which lets a test stop in mid-flight.
 */
#include "app/shell/project_transition_animators.h"

#include <gtest/gtest.h>

#include "app/editor/shell_contract.h"
#include "app/shell/home_transition_host.h"
#include "platform/ui/test_support.h"
#include "platform/ui/transition_context.h"

namespace sonvelle {
namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

std::shared_ptr<ui::Image> solidImage(double w, double h) {
  return ui::Image::filled(static_cast<int>(w), static_cast<int>(h), ui::Color::redColor());
}

// Home as the animators see it: a thumbnail view over the selected cell at a known frame.
class FakeHome : public ui::ViewController, public HomeTransitionHost {
public:
  explicit FakeHome(Log log) : log_(std::move(log)) {}
  void viewDidLoad() override {
    // Same size as cellFrame, so the image fits its view without scaling.
    thumbnail->setImage(solidImage(95, 161));
    thumbnail->setFrame(cellFrame);
    view()->addSubview(thumbnail);
  }
  std::shared_ptr<ui::ImageView> imgViewSelectedProj() override { return thumbnail; }
  core::Rect getSelectedCellFrame() override { return cellFrame; }
  // The callbacks just log their names: the tests check when the animator calls them, not what
  // home would do.
  void hideCurrentCell() override { log_->push_back("hideCurrentCell"); }
  void reloadCurrentCell() override { log_->push_back("reloadCurrentCell"); }
  void resetRequiredThingsForProjectUpdate() override { log_->push_back("resetRequiredThingsForProjectUpdate"); }
  void actionBeforeFinishTransition() override { log_->push_back("actionBeforeFinishTransition"); }

  // A known rectangle, which the pop test expects the flying image to land on exactly.
  core::Rect cellFrame{20, 400, 95, 161};
  std::shared_ptr<ui::ImageView> thumbnail = std::make_shared<ui::ImageView>();

private:
  Log log_;
};

// The editor's side: a player area that hides while the image flies, and a fresh record each time.
class FakeEditor : public ui::ViewController, public ProjectThumbnailTransitioningProtocol {
public:
  explicit FakeEditor(Log log) : log_(std::move(log)) {}
  void viewDidLoad() override {
    player->setFrame(playerFrame);
    view()->addSubview(player);
  }
  std::shared_ptr<TransitioningProperty> getToTransitionView() override {
    // A new record and image view for each call keep one flight's changes out of the next.
    auto record = std::make_shared<TransitioningProperty>();
    record->imgToTransition = solidImage(95, 161);
    record->imgViewTransition = std::make_shared<ui::ImageView>(record->imgToTransition);
    record->imgViewTransition->setFrame(playerFrame);
    record->viewToHidden = player;
    // Gives the pop test a hold on the flying image view even after the animator has removed it.
    lastRecord = record;
    return record;
  }
  // Both directions describe the same player area, so one record builder serves them.
  std::shared_ptr<TransitioningProperty> getFromTransitionView() override { return getToTransitionView(); }
  void actionBeforeTransition() override { log_->push_back("actionBeforeTransition"); }
  void actionAfterTransition() override { log_->push_back("actionAfterTransition"); }

  // Differs from the cell in position, size and shape, so a landing on the wrong frame can't pass
  // unnoticed.
  core::Rect playerFrame{0, 64, 375, 211};
  std::shared_ptr<ui::View> player = std::make_shared<ui::View>();
  std::shared_ptr<TransitioningProperty> lastRecord;

private:
  Log log_;
};

class NavigationDelegate : public ui::NavigationControllerDelegate {
public:
  std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForOperation(
      ui::NavigationController&, ui::NavigationOperation op, ui::ViewController* from,
      ui::ViewController* to) override {
    return animators.animationControllerForOperation(op, from, to);
  }
  ProjectTransitionAnimators animators;
};

class ProjectTransitionTest : public ui::testing::UITest {
protected:
  void SetUp() override {
    UITest::SetUp();
    // The default predicate looks for the real editor class, which FakeEditor is not; without this
    // no pair would get the flight. Home needs no substitute because FakeHome implements
    // HomeTransitionHost.
    navDelegate->animators.isEditor = [](const ui::ViewController* vc) {
      return dynamic_cast<const FakeEditor*>(vc) != nullptr;
    };
    nav = std::make_shared<ui::NavigationController>(home);
    nav->setNavigationBarHidden(true);
    nav->delegate = navDelegate;
    makeWindow(nav);
    // Home's view must be on show before its superview can be taken as the container.
    idle();
    container = home->view()->superview();
  }
  // Image views in the transition's container other than the screens' own views.
  std::vector<ui::View*> flyingViews() const {
    std::vector<ui::View*> found;
    // Looks at direct children only. Home's own thumbnail sits inside home's view and is not
    // counted.
    for (auto& v : container->subviews())
      if (dynamic_cast<ui::ImageView*>(v.get())) found.push_back(v.get());
    return found;
  }

  Log log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<FakeHome> home = std::make_shared<FakeHome>(log);
  std::shared_ptr<FakeEditor> editor = std::make_shared<FakeEditor>(log);
  std::shared_ptr<NavigationDelegate> navDelegate = std::make_shared<NavigationDelegate>();
  std::shared_ptr<ui::NavigationController> nav;
  ui::View* container = nullptr;  // where the navigation controller shows its screens
};

TEST_F(ProjectTransitionTest, PushFliesTheThumbnailAndLeavesNothingBehind) {
  nav->pushViewController(editor, true);
  advance(0.25);
  // Halfway: the copy is between the cell and the player, the originals are hidden.
  auto flying = flyingViews();
  ASSERT_EQ(flying.size(), 1u);
  EXPECT_TRUE(home->thumbnail->isHidden());
  EXPECT_TRUE(editor->player->isHidden());
  EXPECT_EQ(flying[0]->frame(), editor->playerFrame);  // the model value is the landing frame
  EXPECT_EQ(*log, (std::vector<std::string>{"actionBeforeTransition"}));

  // 0.55 seconds after the push the flight is over, so the originals must be visible again and the
  // copy gone.
  advance(0.3);
  EXPECT_EQ(nav->topViewController(), editor.get());
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_FALSE(home->thumbnail->isHidden());
  EXPECT_FALSE(editor->player->isHidden());
  EXPECT_TRUE(flyingViews().empty());
  EXPECT_EQ(editor->view()->frame().origin.x, 0);
  EXPECT_EQ(*log, (std::vector<std::string>{"actionBeforeTransition", "actionAfterTransition"}));
}

TEST_F(ProjectTransitionTest, PopLandsOnTheCellAndFadesAfterCompleting) {
  // Unanimated, merely to get the editor on top; the log is cleared so that it holds the pop's
  // calls alone.
  nav->pushViewController(editor, false);
  idle();
  log->clear();
  nav->popViewController(true);
  // Read after the pop has started, because the animator asks for the record then and each request
  // replaces lastRecord.
  auto flying = editor->lastRecord->imgViewTransition;
  // No time has passed yet, so these calls belong to the start of the animation, in this order.
  EXPECT_EQ(*log, (std::vector<std::string>{"resetRequiredThingsForProjectUpdate", "actionBeforeFinishTransition",
                                            "hideCurrentCell"}));
  EXPECT_EQ(flying->cornerRadius(), 5);
  // The transition completes before the image goes: at 0.51 seconds home is on top with the image
  // over the cell, at 0.61 the image is still there, and by 0.72 it has been removed.
  advance(0.51);
  // Completed, the image still there and fading.
  EXPECT_EQ(nav->topViewController(), home.get());
  EXPECT_FALSE(nav->isTransitioning());
  EXPECT_EQ(log->back(), "reloadCurrentCell");
  ASSERT_TRUE(flying->superview());
  EXPECT_EQ(flying->frame(), home->cellFrame);
  EXPECT_FALSE(home->thumbnail->isHidden());
  advance(0.1);
  EXPECT_TRUE(flying->superview());
  advance(0.11);
  EXPECT_FALSE(flying->superview());
}

TEST_F(ProjectTransitionTest, CancelledPushLeavesHomeAsItWas) {
  auto ctx = std::make_shared<ui::detail::TransitionContext>();
  // Hides the fixture's container of the same name. Adding home's view here takes it out of the
  // navigation controller's container.
  auto container = std::make_shared<ui::View>(core::Rect{0, 0, 375, 667});
  home->view()->setFrame(container->bounds());
  container->addSubview(home->view());
  ctx->container = container;
  ctx->from = home;
  ctx->to = editor;
  // Starts as true so that false at the end proves the completion ran and reported a cancelled
  // transition.
  bool finished = true;
  ctx->onComplete = [&](bool didComplete) { finished = didComplete; };

  // The animator is a temporary that is gone after this statement, so the running animation must
  // not depend on it.
  AllProjectsToNextAnimator().animateTransition(ctx);
  advance(0.2);
  ctx->cancelled = true;  // the user gave up halfway
  advance(0.4);

  EXPECT_FALSE(finished);
  // The editor's view must have left the container again, with home's view alone and at full size.
  ASSERT_EQ(container->subviews().size(), 1u);
  EXPECT_EQ(container->subviews()[0], home->view());
  EXPECT_EQ(home->view()->frame(), container->bounds());
  EXPECT_FALSE(home->thumbnail->isHidden());
  EXPECT_FALSE(editor->player->isHidden());
}

TEST_F(ProjectTransitionTest, OnlyHomeAndEditorPairsGetTheFlight) {
  auto other = std::make_shared<ui::ViewController>();
  ProjectTransitionAnimators& animators = navDelegate->animators;
  using Op = ui::NavigationOperation;
  // Compares pointers: the choice must return the cached animator, not an equal new one.
  EXPECT_EQ(animators.animationControllerForOperation(Op::Push, home.get(), editor.get()),
            animators.allPrjctsNavAnimator());
  EXPECT_EQ(animators.animationControllerForOperation(Op::Pop, editor.get(), home.get()),
            animators.photoEditNavAnimator());
  EXPECT_FALSE(animators.animationControllerForOperation(Op::Push, home.get(), other.get()));
  EXPECT_FALSE(animators.animationControllerForOperation(Op::Pop, other.get(), home.get()));
  // Having the editor on one side is not enough; home has to be on the other.
  EXPECT_FALSE(animators.animationControllerForOperation(Op::Push, other.get(), editor.get()));
}

}  // namespace
}  // namespace sonvelle

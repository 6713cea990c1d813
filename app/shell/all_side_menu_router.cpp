/*
 * Presents the side menu modally and animates it in and out. The router takes the menu from the
 * storyboard, makes itself the menu's transitioning delegate and is kept alive by the menu. When
 * the platform asks for an animator, the router hands out one shared object after setting its
 * direction flag, and animateTransition then reads that flag. That method first places the
 * buttons, then springs them by their shift, and reports completion to the context at the end.
 */
#include "app/shell/all_side_menu_router.h"

#include "app/services/app_storyboard.h"
#include "app/shell/all_side_menu.h"
#include "platform/core/log.h"
#include "platform/ui/animation.h"

namespace sonvelle {

// ---- Animator ----

double AllSideMenuTransitioningAnimator::transitionDuration(const ui::ViewControllerContextTransitioning*) const {
  return isPresenting ? kPresentSeconds : kDismissSeconds;
}

// A positive shift moves down. Presenting uses +50 at once and then an animated -50, which sum to
// 0, so the buttons end where layout put them. Dismissing uses 0 and then +50, so they end 50
// points low.
double AllSideMenuTransitioningAnimator::verticalShift(bool toTop, bool forPresenting) {
  if (forPresenting) return toTop ? -kShift : kShift;
  return toTop ? kShift : 0;
}

void AllSideMenuTransitioningAnimator::changePositionsOfViews(const std::vector<std::shared_ptr<ui::View>>& views,
                                                              bool toTop, bool forPresenting) {
  const double shift = verticalShift(toTop, forPresenting);
  auto move = [shift](ui::View& view) {
    core::Point centre = view.center();
    centre.y += shift;
    view.setCenter(centre);
  };
  if (forPresenting && !toTop) {
    ui::View::performWithoutAnimation([&] {
      for (const auto& view : views) move(*view);
    });
    return;
  }
  for (size_t i = 0; i < views.size(); ++i) {
    auto view = views[i];
    // Delays go in pairs: indexes 0 to 4 wait 0, 0.02, 0.02, 0.04 and 0.04 s.
    ui::View::animateWithSpring(kButtonSeconds, delayForButton(i), 0.5, 0.5, ui::AnimationOptionCurveEaseOut,
                                [&] { move(*view); });
  }
}

void AllSideMenuTransitioningAnimator::animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> ctx) {
  // Copied because the next request for an animator may change the shared flag.
  const bool presenting = isPresenting;
  auto controller = presenting ? ctx->toViewController() : ctx->fromViewController();
  auto menuView = controller->view();
  if (presenting) {
    ctx->containerView()->addSubview(menuView);
    menuView->setFrame(ctx->finalFrameForViewController(controller.get()));
  }
  // Centres are shifted relative to where they stand, so layout must settle before they are read.
  menuView->layoutIfNeeded();
  menuView->setAlpha(1);
  std::vector<std::shared_ptr<ui::View>> buttons;
  // With another controller type the list stays empty and only the menu's own view is animated.
  if (auto* menu = dynamic_cast<AllSideMenu*>(controller.get())) buttons = menu->buttonsInAnimationOrder();
  changePositionsOfViews(buttons, false, presenting);
  ui::View::animateWithSpring(
      transitionDuration(ctx.get()), 0, 1.0, 1.0, ui::AnimationOptionCurveEaseOut,
      [&] {
        menuView->setAlpha(presenting ? 1 : 0);
        changePositionsOfViews(buttons, true, presenting);
      },
      [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
}

// ---- Router ----

std::shared_ptr<AllSideMenuTransitioningAnimator> AllSideMenuRouter::presentingAnimator() {
  if (!presentingAnimator_) presentingAnimator_ = std::make_shared<AllSideMenuTransitioningAnimator>();
  return presentingAnimator_;
}

void AllSideMenuRouter::routingViewController(ui::ViewController& presenting, const void*) {
  auto menu = std::dynamic_pointer_cast<AllSideMenu>(
      AppStoryboard::newStoryboard(std::nullopt)->viewControllerByStoryboardID(kSceneIdentifier));
  if (!menu) return core::log("The side menu is not registered");
  menu->modalPresentationStyle = ui::ModalPresentationStyle::OverFullScreen;
  // shared_from_this needs the router to be owned by a shared_ptr already; one on the stack would
  // throw here.
  menu->transitioningDelegate = shared_from_this();
  menu->router = shared_from_this();
  presenting.presentViewController(menu, true);
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> AllSideMenuRouter::animationControllerForPresented(
    ui::ViewController*, ui::ViewController*, ui::ViewController*) {
  auto animator = presentingAnimator();
  animator->isPresenting = true;
  return animator;
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> AllSideMenuRouter::animationControllerForDismissed(
    ui::ViewController*) {
  auto animator = presentingAnimator();
  animator->isPresenting = false;
  return animator;
}

}  // namespace sonvelle

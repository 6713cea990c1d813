/*
 * Slides the editor in and home out by one view width each, while a copy of the selected thumbnail
 * flies above them from its frame on home to the frame in the editor's transition record. The real
 * image views are hidden for the flight and shown again at the end. Either controller may lack its
 * protocol: the slide still runs, with an empty copy or without the editor's before and after
 * calls.
 */
#include "app/shell/all_projects_to_next_animator.h"

#include "app/editor/shell_contract.h"
#include "app/shell/home_transition_host.h"
#include "app/shell/project_transition_steps.h"

namespace sonvelle {

namespace {

// A copy of the home screen's thumbnail view, on top of the container, with rounded corners.
std::shared_ptr<ui::ImageView> makeFlyingView(const std::shared_ptr<ui::ImageView>& homeThumbnail,
                                              ui::View& container) {
  auto flying = std::make_shared<ui::ImageView>(homeThumbnail ? homeThumbnail->image() : nullptr);
  if (homeThumbnail) {
    flying->setContentMode(homeThumbnail->contentMode());
    // The frame is used without conversion, so it must already be in the container's coordinates.
    flying->setFrame(homeThumbnail->frame());
  }
  container.addSubview(flying);
  flying->setCornerRadius(5);
  flying->setClipsToBounds(true);
  return flying;
}

}  // namespace

void AllProjectsToNextAnimator::animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> ctx) {
  auto home = ctx->fromViewController();
  auto editor = ctx->toViewController();
  auto container = ctx->containerView();
  auto homeView = home->view();
  auto editorView = editor->view();
  auto* host = dynamic_cast<HomeTransitionHost*>(home.get());
  auto* target = dynamic_cast<ProjectThumbnailTransitioningProtocol*>(editor.get());

  container->addSubview(editorView);
  container->sendSubviewToBack(editorView.get());
  std::shared_ptr<TransitioningProperty> record = target ? target->getToTransitionView() : nullptr;
  auto homeThumbnail = host ? host->imgViewSelectedProj() : nullptr;
  auto flying = makeFlyingView(homeThumbnail, *container);
  // Without a record the image shrinks to a point.
  core::Rect landing = record && record->imgViewTransition ? record->imgViewTransition->frame() : core::Rect{};
  setTransitionViewsHidden(record.get(), homeThumbnail.get(), true);
  core::Rect homeFrame = homeView->frame();
  // The editor starts one width to the right: at 390 points it moves from 390 to 0 while home goes
  // from 0 to -390.
  moveViewToX(*editorView, editorView->frame().size.width);
  if (target) target->actionBeforeTransition();

  // The first closure captures locals by reference, so it must run before this function returns.
  // The completion may run after that and holds its own copies, which keep the controllers and
  // views alive.
  animateProjectTransition(
      kDuration,
      [&] {
        moveViewToX(*editorView, 0);
        moveViewToX(*homeView, -homeView->frame().size.width);
        flying->setFrame(landing);
        flying->setCornerRadius(1);
      },
      [ctx, home, editor, homeView, editorView, homeFrame, record, homeThumbnail, flying](bool) {
        if (auto* t = dynamic_cast<ProjectThumbnailTransitioningProtocol*>(editor.get())) t->actionAfterTransition();
        setTransitionViewsHidden(record.get(), homeThumbnail.get(), false);
        // Also decides which view leaves the container: the editor after a cancelled push, home
        // after a finished one.
        bool cancelled = ctx->transitionWasCancelled();
        // A cancelled push leaves home where it was.
        if (cancelled) ui::View::performWithoutAnimation([&] { homeView->setFrame(homeFrame); });
        (cancelled ? editorView : homeView)->removeFromSuperview();
        flying->removeFromSuperview();
        // Comes last, once the views are back in order, because it reports the transition as over.
        ctx->completeTransition(!cancelled);
      });
}

}  // namespace sonvelle

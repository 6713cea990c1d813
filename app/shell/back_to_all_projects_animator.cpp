/*
 * Animates the return from the editor to the home screen: home slides in from the left, the editor
 * leaves to the right, and the project's picture flies to its cell. The host and source interfaces
 * are both optional, and without a picture just the two views slide. The completion block reloads
 * the cell, shows the thumbnails again and reports the outcome to the context.
 */
#include "app/shell/back_to_all_projects_animator.h"

#include "app/editor/shell_contract.h"
#include "app/shell/home_transition_host.h"
#include "app/shell/project_transition_steps.h"

namespace sonvelle {

namespace {

// The record's image view fades out over its own time, after the transition has completed.
void fadeOutAndRemove(const std::shared_ptr<ui::ImageView>& flying) {
  if (!flying) return;
  flying->setAlpha(1);
  ui::View::animate(
      BackToAllProjectsAnimator::kFadeDuration, [&] { flying->setAlpha(0); },
      [flying](bool) { flying->removeFromSuperview(); });
}

}  // namespace

void BackToAllProjectsAnimator::animateTransition(std::shared_ptr<ui::ViewControllerContextTransitioning> ctx) {
  auto editor = ctx->fromViewController();
  auto home = ctx->toViewController();
  auto container = ctx->containerView();
  auto homeView = home->view();
  auto editorView = editor->view();
  auto* host = dynamic_cast<HomeTransitionHost*>(home.get());
  auto* source = dynamic_cast<ProjectThumbnailTransitioningProtocol*>(editor.get());

  std::shared_ptr<TransitioningProperty> record = source ? source->getFromTransitionView() : nullptr;
  if (host) {
    host->resetRequiredThingsForProjectUpdate();
    host->actionBeforeFinishTransition();
    host->hideCurrentCell();
  }
  container->addSubview(homeView);
  container->sendSubviewToBack(homeView.get());
  core::Rect landing = host ? host->getSelectedCellFrame() : core::Rect{};
  // The editor's own image view is the flying view, starting where it is.
  std::shared_ptr<ui::ImageView> flying = record ? record->imgViewTransition : nullptr;
  if (flying) container->addSubview(flying);
  auto homeThumbnail = host ? host->imgViewSelectedProj() : nullptr;
  // Both thumbnails stay hidden during the flight so that the picture is not seen twice.
  setTransitionViewsHidden(record.get(), homeThumbnail.get(), true);
  // Saved before the slide moves the editor, since a cancelled transition has to put it back
  // exactly here.
  core::Rect editorFrame = editorView->frame();
  // With a width of 390, home starts at -390 and travels to 0 while the editor moves to 390.
  moveViewToX(*homeView, -homeView->frame().size.width);
  if (flying) {
    flying->setCornerRadius(1);
    flying->setClipsToBounds(true);
  }

  animateProjectTransition(
      kDuration,
      [&] {
        moveViewToX(*homeView, 0);
        moveViewToX(*editorView, editorView->frame().size.width);
        if (flying) {
          flying->setFrame(landing);
          flying->setCornerRadius(5);
        }
      },
      [ctx, home, homeView, editorView, editorFrame, record, homeThumbnail, flying](bool) {
        if (auto* h = dynamic_cast<HomeTransitionHost*>(home.get())) h->reloadCurrentCell();
        setTransitionViewsHidden(record.get(), homeThumbnail.get(), false);
        // Decides which view leaves the container: home after a cancelled transition, the editor
        // after a finished one.
        bool cancelled = ctx->transitionWasCancelled();
        // A cancelled pop leaves the editor where it was.
        if (cancelled) ui::View::performWithoutAnimation([&] { editorView->setFrame(editorFrame); });
        (cancelled ? homeView : editorView)->removeFromSuperview();
        fadeOutAndRemove(flying);
        ctx->completeTransition(!cancelled);
      });
}

}  // namespace sonvelle

/*
 * Builds the alert controller and its ring once, at construction; showing, progress updates and
 * dismissal then all work on that same pair. The delegate sits in a holder shared with the Cancel
 * handler.
 */
#include "app/services/progress_alert.h"

#include "platform/ui/application.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/window.h"

namespace sonvelle {
namespace {

constexpr double kAlertWidth = 270;
constexpr double kAlertHeight = 220;

std::shared_ptr<ui::Label> centredLabel(const core::Rect& frame, const char* text, ui::Font font) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setText(text);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(font);
  return label;
}

}  // namespace

// A virtual call from a constructor runs this class's buildAlert(), even when a subclass overrides
// it.
ProgressAlert::ProgressAlert() { buildAlert(); }

void ProgressAlert::buildAlert() {
  alertCtrl = ui::AlertController::alertControllerWithTitle("", "", ui::AlertControllerStyle::Alert);
  auto box = alertCtrl->view();
  ui::LayoutConstraint::activateConstraints({
      ui::anchors(box).heightAnchor.constraintEqualToConstant(kAlertHeight),
      ui::anchors(box).widthAnchor.constraintEqualToConstant(kAlertWidth),
  });
  alertCtrl->preferredContentSize = {kAlertWidth, kAlertHeight};

  // 94 + 82 + 94 makes the alert's width of 270, so the ring is centred.
  progressView = std::make_shared<CircularProgressView>(core::Rect::make(94, 18, 82, 82));
  box->addSubview(progressView);
  box->addSubview(
      centredLabel(core::Rect::make(0, 116, 270, 20), "Getting ready for AI Effects...", ui::Font::boldSystemFont(17)));
  box->addSubview(
      centredLabel(core::Rect::make(0, 140, 270, 15), "Works best with moving subject", ui::Font::systemFont(13)));

  // The handler captures the holder, not the delegate in it, so a delegate set after this point is
  // still found; one that has gone is skipped.
  alertCtrl->addAction(
      ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel, [delegate = delegate_](ui::AlertAction&) {
        if (auto target = delegate->lock()) target->cancelAction();
      }));
}

void ProgressAlert::show() {
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window || !window->rootViewController()) return;
  // Presenting from the top-most controller puts the alert above a modal that is already up.
  ui::ViewController* top = ui::ViewController::topMost(window->rootViewController().get());
  if (top) top->presentViewController(alertCtrl, true);
}

void ProgressAlert::setProgressWithValue(float percent) {
  if (progressView) progressView->setProgress(percent);
}

// Without a presenter, as before show(), this does nothing.
void ProgressAlert::dismiss() {
  if (ui::ViewController* presenter = alertCtrl->presentingViewController()) presenter->dismissViewController(true);
}

}  // namespace sonvelle

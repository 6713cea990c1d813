/*
 * Lays a box with an indicator and a label over a host view, fades it in and out, and takes it off
 * the host afterwards. The mode decides which of spinner, bar or status icon layout leaves
 * visible, and the box is sized from that indicator and the measured text. Hiding first clears the
 * showing flag, then fades, then finishes by stopping the spinner, detaching the view and calling
 * the completion block. The HUD must be owned by a shared pointer, since hiding takes references
 * to itself.
 */
#include "platform/ui/progress_hud.h"

#include <cairo.h>

#include <algorithm>

#include "platform/core/queue.h"
#include "platform/ui/image.h"

namespace ui {

namespace {
// Matches the 37 points that layoutSubviews reserves for the indicator.
constexpr double kStatusIconSide = 37;

// The check mark or cross of the result states.
class StatusIconView : public View {
public:
  // Points are fractions of the bounds, so the mark scales with the view; both branches only build
  // a path, which the single stroke at the end paints.
  void draw(const core::Rect&) override {
    cairo_t* cr = currentContext();
    core::Rect b = bounds();
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
    double x = b.origin.x, y = b.origin.y, w = b.width(), h = b.height();
    if (success) {
      cairo_move_to(cr, x + w * 0.15, y + h * 0.55);
      cairo_line_to(cr, x + w * 0.4, y + h * 0.8);
      cairo_line_to(cr, x + w * 0.88, y + h * 0.22);
    } else {
      cairo_move_to(cr, x + w * 0.2, y + h * 0.2);
      cairo_line_to(cr, x + w * 0.8, y + h * 0.8);
      cairo_move_to(cr, x + w * 0.8, y + h * 0.2);
      cairo_line_to(cr, x + w * 0.2, y + h * 0.8);
    }
    cairo_stroke(cr);
  }
  bool success = true;
};

// The mode is set before showing, so the spinner is not started. The delay runs from this call and
// includes the 0.3 s fade in: with 1.5 s the fade out begins at 1.5 and ends at about 1.8.
std::shared_ptr<ProgressHUD> showResult(View& view, std::string text, double seconds, ProgressHUDMode mode) {
  auto hud = std::make_shared<ProgressHUD>(view.bounds());
  hud->setMode(mode);
  hud->setLabelText(std::move(text));
  // Overrides the blocking behaviour of a busy HUD: touches reach the view below.
  hud->setUserInteractionEnabled(false);
  view.addSubview(hud);
  hud->showAnimated(true);
  hud->hideAnimated(true, seconds);
  return hud;
}
}  // namespace

ProgressHUD::ProgressHUD(const core::Rect& frame) : View(frame) {
  setBackgroundColor(Color::clearColor());
  setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  bezel_ = std::make_shared<View>();
  bezel_->setBackgroundColor(Color(0.9, 0.9, 0.9, 0.95));
  bezel_->setCornerRadius(5);
  bezel_->setClipsToBounds(true);
  addSubview(bezel_);
  spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Large);
  spinner_->color = Color(0, 0, 0, 0.7);
  bezel_->addSubview(spinner_);
  bar_ = std::make_shared<ProgressView>();
  bar_->setHidden(true);
  bezel_->addSubview(bar_);
  statusIcon_ = std::make_shared<StatusIconView>();
  statusIcon_->setBackgroundColor(Color::clearColor());
  statusIcon_->setHidden(true);
  bezel_->addSubview(statusIcon_);
  label_ = std::make_shared<Label>();
  label_->setFont(Font::boldSystemFont(16));
  label_->setTextAlignment(TextAlignment::Center);
  label_->setTextColor(Color(0, 0, 0, 0.7));
  bezel_->addSubview(label_);
  // Starts transparent; showAnimated brings it up.
  setAlpha(0);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& view, bool animated) {
  auto hud = std::make_shared<ProgressHUD>(view.bounds());
  view.addSubview(hud);
  hud->showAnimated(animated);
  return hud;
}

// Later subviews lie in front, so the search runs backwards. A HUD that is already fading out has
// its showing flag cleared and is passed over.
std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(View& view) {
  const auto& subs = view.subviews();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it); hud && hud->showing_) return hud;
  return nullptr;
}

std::shared_ptr<ProgressHUD> ProgressHUD::showSuccessAddedTo(View& view, std::string text, double seconds) {
  return showResult(view, std::move(text), seconds, ProgressHUDMode::Success);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showErrorAddedTo(View& view, std::string text, double seconds) {
  return showResult(view, std::move(text), seconds, ProgressHUDMode::Error);
}

bool ProgressHUD::hideHUDForView(View& view, bool animated) {
  auto hud = HUDForView(view);
  if (!hud) return false;
  // Removal is forced here, even if the owner of the HUD had turned it off.
  hud->removeFromSuperViewOnHide = true;
  hud->hideAnimated(animated);
  return true;
}

// The icon's flag is false for every mode but Success, which matters in Error alone, because
// layout hides the icon in the other modes.
void ProgressHUD::setMode(ProgressHUDMode m) {
  mode_ = m;
  if (auto* icon = dynamic_cast<StatusIconView*>(statusIcon_.get())) {
    icon->success = m == ProgressHUDMode::Success;
    icon->setNeedsDisplay();
  }
  setNeedsLayout();
}
// The box is sized from the text, so new text needs a new layout.
void ProgressHUD::setLabelText(std::string text) {
  labelText_ = std::move(text);
  label_->setText(labelText_);
  setNeedsLayout();
}
void ProgressHUD::setProgress(double p) {
  // Out of range values are pinned: 1.4 is stored as 1.
  progress_ = std::clamp(p, 0.0, 1.0);
  bar_->setProgress(progress_);
}

void ProgressHUD::showAnimated(bool animated) {
  showing_ = true;
  if (mode_ == ProgressHUDMode::Indeterminate) spinner_->startAnimating();
  if (animated)
    View::animate(0.3, [&] { setAlpha(1); });
  else
    View::performWithoutAnimation([&] { setAlpha(1); });
}

void ProgressHUD::hideAnimated(bool animated) {
  // A second hide, for example a delayed one after a manual one, ends here, so the completion
  // block does not run twice for one showing.
  if (!showing_) return;
  showing_ = false;
  // Held by the completion closure, this keeps the HUD alive until the fade is over, even if
  // everyone else lets go of it.
  auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
  if (animated)
    View::animate(
        0.3, [&] { setAlpha(0); }, [self](bool) { self->finishHide(); });
  else {
    View::performWithoutAnimation([&] { setAlpha(0); });
    finishHide();
  }
}

void ProgressHUD::hideAnimated(bool animated, double afterDelay) {
  // A weak reference, so a waiting hide does not prolong the HUD's life; if it is gone by then,
  // nothing happens.
  std::weak_ptr<View> weak = shared_from_this();
  core::Queue::main().asyncAfter(afterDelay, [weak, animated] {
    if (auto v = weak.lock()) std::static_pointer_cast<ProgressHUD>(v)->hideAnimated(animated);
  });
}

void ProgressHUD::finishHide() {
  spinner_->stopAnimating();
  // The superview may hold the last other reference, and members are still used after the removal.
  auto keep = shared_from_this();
  if (removeFromSuperViewOnHide) removeFromSuperview();
  if (completionBlock) completionBlock();
}

// Margins are 20 and the gap between indicator and text is 8. A spinner with text 20 high gives 20
// + 37 + 8 + 20 + 20 = 105, so the spinner sits at y = 20 and the label at 65. Without text the
// height 77 is raised to 100 and the spinner starts at 31.5.
void ProgressHUD::layoutSubviews() {
  core::Rect b = bounds();
  spinner_->setHidden(mode_ != ProgressHUDMode::Indeterminate);
  bar_->setHidden(mode_ != ProgressHUDMode::Determinate);
  bool result = mode_ == ProgressHUDMode::Success || mode_ == ProgressHUDMode::Error;
  statusIcon_->setHidden(!result);
  // Empty text counts as zero size, which also drops the gap below. The huge height lets the text
  // wrap as far as it needs.
  core::Size ls = labelText_.empty() ? core::Size{} : label_->sizeThatFits({b.size.width - 40, 1e6});
  double w = std::max({ls.width + 40, 100.0});
  double indicator = mode_ == ProgressHUDMode::Text ? 0 : (mode_ == ProgressHUDMode::Determinate ? 4 : 37);
  double h = 20 + indicator + (ls.height > 0 ? (indicator > 0 ? 8 : 0) + ls.height : 0) + 20;
  h = std::max(h, mode_ == ProgressHUDMode::Text ? 40.0 : 100.0);
  // The box is never taller than it is wide.
  w = std::max(w, h);
  // Layout can run inside a fade's animation block; the frames should jump into place, not slide.
  View::performWithoutAnimation([&] {
    bezel_->setFrame(core::Rect::make(b.midX() - w / 2, b.midY() - h / 2, w, h));
    double y = (h - indicator - (ls.height > 0 ? 8 + ls.height : 0)) / 2;
    spinner_->setFrame(core::Rect::make(w / 2 - 18.5, y, 37, 37));
    statusIcon_->setFrame(core::Rect::make(w / 2 - kStatusIconSide / 2, y, kStatusIconSide, kStatusIconSide));
    bar_->setFrame(core::Rect::make(20, y, w - 40, 4));
    label_->setFrame(core::Rect::make(20, y + indicator + (indicator > 0 ? 8 : 0), w - 40, ls.height));
  });
}

}  // namespace ui

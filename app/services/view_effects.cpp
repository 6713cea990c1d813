/*
 * Applies visual effects to a view the caller passes in, through its animatable properties or
 * directly on its layer. Both fades go through one helper, and the gradient functions share one
 * builder, differing in their end points and in whether an earlier gradient is taken out first.
 * Shadow paths, gradient frames and the blur frame are computed from the bounds at the time of the
 * call, and nothing here updates them later, so size the view first.
 */
#include "app/services/view_effects.h"

#include "platform/core/log.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/layer.h"

namespace sonvelle {
namespace {

void runIfGiven(const std::function<void()>& completion) {
  if (completion) completion();
}

void fade(ui::View& view, double duration, double alpha, std::function<void()> completion) {
  // The finished flag is dropped, so completion also runs after an interrupted animation.
  ui::View::animate(
      duration, [&view, alpha] { view.setAlpha(alpha); },
      [completion = std::move(completion)](bool) { runIfGiven(completion); });
}

std::shared_ptr<ui::GradientLayer> makeGradient(const ui::View& view, std::vector<ui::Color> colors, core::Point start,
                                                core::Point end) {
  auto gradient = ui::GradientLayer::make();
  gradient->setFrame(view.bounds());
  gradient->setColors(std::move(colors));
  gradient->setStartPoint(start);
  gradient->setEndPoint(end);
  return gradient;
}

// Unit coordinates of the layer, 0 to 1 across and down: {0, 0.5} is the middle of the left edge
// at any size.
constexpr core::Point kLeftMiddle{0, 0.5}, kRightMiddle{1, 0.5}, kTopCentre{0.5, 0}, kBottomCentre{0.5, 1};

}  // namespace

void mrw_viewFadeInWithDuration(ui::View& view, double duration, std::function<void()> completion) {
  fade(view, duration, 1.0, std::move(completion));
}

void mrw_viewFadeOutWithDuration(ui::View& view, double duration, std::function<void()> completion) {
  fade(view, duration, 0.0, std::move(completion));
}

void mrw_bounceViewWithAnimationTime(ui::View& view, double t, std::function<void()> completion) {
  // The first completion runs after t, when the view may be gone. The weak pointer lets it skip
  // the spring then, and the caller's completion still runs.
  std::weak_ptr<ui::View> weak = view.weak_from_this();
  ui::View::animate(
      t, [&view] { view.setTransform(core::AffineTransform::makeScale(0.75, 0.75)); },
      [weak, t, completion = std::move(completion)](bool) {
        auto strong = weak.lock();
        if (!strong) return runIfGiven(completion);
        ui::View::animateWithSpring(
            t, 0, 0.45, t, 0, [strong] { strong->setTransform(core::AffineTransform::identity()); },
            [completion](bool) { runIfGiven(completion); });
      });
}

void shakeView(ui::View& view) {
  core::Point centre = view.center();
  auto shake = ui::BasicAnimation::withKeyPath("position");
  // Each stroke covers 30 points in 0.07 s; two repeats, each there and back, take 4 x 0.07 = 0.28
  // s.
  shake->duration = 0.07;
  shake->repeatCount = 2;
  shake->autoreverses = true;
  shake->fromValue = core::Point{centre.x - 15, centre.y};
  shake->toValue = core::Point{centre.x + 15, centre.y};
  view.layer()->addAnimation(shake, "position");
}

std::shared_ptr<ui::Image> mrw_snapshotView(ui::View& view) {
  // Pending layout is applied first, so the picture shows the current frames.
  view.layoutIfNeeded();
  return view.snapshotImage(true, 0);
}

std::shared_ptr<ui::Image> imageFromCanvas(ui::View& view) {
  return view.snapshotImage(false, ui::Screen::main().scale());
}

void clearConstants(ui::View& view) {
  ui::View* superview = view.superview();
  if (!superview) return;
  // Keeps the view alive between removal and re-adding, as the superview may hold the last
  // reference to it.
  auto self = view.shared_from_this();
  view.removeFromSuperview();
  superview->addSubview(self);
}

void mrw_setShadow(ui::View& view) {
  auto& layer = *view.layer();
  // The shadow falls outside the bounds, so masking to them would cut it off.
  layer.setMasksToBounds(false);
  layer.setShadowColor(ui::Color::blackColor());
  layer.setShadowOpacity(0.5);
  layer.setShadowRadius(2);
  layer.setShadowOffset({0, 0});
  layer.setShadowPath(ui::BezierPath::withRect(view.bounds()));
}

void mrw_setShadowWithColor(ui::View& view, const ui::Color& color) {
  // The base call sets black at 0.5, so the two overrides must come after it.
  mrw_setShadow(view);
  view.layer()->setShadowColor(color);
  view.layer()->setShadowOpacity(1.0);
}

void mrw_roundShapeWithCornerRadius(ui::View& view, double radius) {
  auto& layer = *view.layer();
  layer.setMasksToBounds(false);
  layer.setCornerRadius(radius);
  // Replaces any earlier shadow path. Call this after mrw_setShadow, which would put the square
  // path back.
  layer.setShadowPath(ui::BezierPath::withRoundedRect(view.bounds(), radius));
}

void mrw_addBlurEffectWithStyle(ui::View& view, ui::BlurEffectStyle style) {
  view.setBackgroundColor(ui::Color::clearColor());
  // Direct subviews alone are cleared; views nested deeper keep their colours. The blur goes in
  // afterwards at index 0, behind them all.
  for (const auto& subview : view.subviews()) subview->setBackgroundColor(ui::Color::clearColor());
  auto blur = std::make_shared<ui::VisualEffectView>(
      style, core::Rect::make(0, 0, view.bounds().width(), view.bounds().height()));
  view.insertSubview(blur, 0);
}

void mrw_setGradientColor(ui::View& view, const ui::Color& from, const ui::Color& to) {
  view.layer()->insertSublayer(makeGradient(view, {from, to}, kLeftMiddle, kRightMiddle), 0);
}

void mrw_setHorizentalGradientColor(ui::View& view, const ui::Color& from, const ui::Color& to) {
  view.layer()->insertSublayer(makeGradient(view, {from, to}, kTopCentre, kBottomCentre), 0);
}

void mrw_setGradientColor(ui::View& view, const std::vector<ui::Color>& colors, bool horizontally) {
  view.layoutIfNeeded();
  auto& layer = *view.layer();
  // Looks at the backmost layer only. Repeated calls therefore leave one gradient, but one that
  // has another kind of layer behind it stays.
  if (!layer.sublayers().empty() && std::dynamic_pointer_cast<ui::GradientLayer>(layer.sublayers().front())) {
    layer.sublayers().front()->removeFromSuperlayer();
  }
  auto gradient = horizontally ? makeGradient(view, colors, kTopCentre, kBottomCentre)
                               : makeGradient(view, colors, kLeftMiddle, kRightMiddle);
  layer.insertSublayer(gradient, 0);
}

void mrw_setGradientColor(ui::View& view, const ui::Color& from, const ui::Color& to, bool horizentally) {
  mrw_setGradientColor(view, std::vector<ui::Color>{from, to}, horizentally);
}

void mrw_removeGradientLayer(ui::View& view) {
  view.layoutIfNeeded();
  auto& layer = *view.layer();
  core::log("Sublayers before: {}", layer.sublayers().size());
  // Gathered first, because removing a layer changes the list being walked.
  std::vector<std::shared_ptr<ui::Layer>> gradients;
  for (const auto& sublayer : layer.sublayers()) {
    if (std::dynamic_pointer_cast<ui::GradientLayer>(sublayer)) gradients.push_back(sublayer);
  }
  for (const auto& gradient : gradients) gradient->removeFromSuperlayer();
  core::log("Sublayers after: {}", layer.sublayers().size());
}

}  // namespace sonvelle

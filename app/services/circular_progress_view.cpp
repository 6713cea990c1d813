/*
 * Builds a label and two circle layers once, then updates them on each setProgress. Both layers
 * are drawn by strokeArc, so they share centre, radius, line width and the start angle in
 * prevAngle. The paths are made from the bounds at that moment: nothing is drawn before the first
 * setProgress, and a new size shows at the next.
 */
#include "app/services/circular_progress_view.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "platform/ui/font.h"

namespace sonvelle {
namespace {

constexpr double kLineWidth = 4;

void strokeArc(ui::ShapeLayer& layer, const ui::View& view, double from, double to, const ui::Color& color) {
  core::Rect b = view.bounds();
  layer.setPath(ui::BezierPath::withArcCenter(b.center(), b.width() / 2, from, to, true));
  layer.setFillColor(std::nullopt);
  layer.setStrokeColor(color);
  layer.setLineWidth(kLineWidth);
  layer.setLineCap(ui::LineCap::Round);
  layer.setStrokeEnd(1);
}

}  // namespace

CircularProgressView::CircularProgressView(const core::Rect& frame)
    : ui::View(frame), prevAngle(-std::numbers::pi / 2) {
  progressLayer = ui::ShapeLayer::make();
  progressGrayLayer = ui::ShapeLayer::make();
  double w = frame.width();
  lblProgress = std::make_shared<ui::Label>(core::Rect::make(0, 0, w, 20));
  lblProgress->setCenter(bounds().center());
  lblProgress->setTextColor(orange());
  lblProgress->setTextAlignment(ui::TextAlignment::Center);
  lblProgress->setFont(ui::Font::boldSystemFont(18));
  // The grey ring goes in first so that the orange arc lies over it.
  layer()->addSublayer(progressGrayLayer);
  layer()->addSublayer(progressLayer);
  addSubview(lblProgress);
}

void CircularProgressView::setProgress(float percent) {
  // The limits lie just inside the 64-bit range, which keeps the cast below defined. A rejected
  // value leaves the previous text and arc standing.
  double whole = std::trunc(double(percent));
  if (!std::isfinite(whole) || whole >= 9.2e18 || whole <= -9.2e18) return;
  lblProgress->setText(fmt::format("{}%", static_cast<long long>(whole)));
  drawProgressArc(percent);
  drawGrayRing();
}

void CircularProgressView::drawProgressArc(double percent) {
  // 25 percent adds a quarter turn to the start at -pi/2 and ends at 0, which is 3 o'clock.
  strokeArc(*progressLayer, *this, prevAngle, prevAngle + percent / 100 * 2 * std::numbers::pi, orange());
}

void CircularProgressView::drawGrayRing() {
  strokeArc(*progressGrayLayer, *this, prevAngle, prevAngle + 2 * std::numbers::pi, grey());
}

}  // namespace sonvelle

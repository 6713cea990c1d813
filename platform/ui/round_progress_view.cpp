/*
 * Draws progress with two shape layers that share one circular path: the track strokes all of it,
 * the arc only up to its stroke end. Setting progress changes that stroke end at once and, if
 * asked, lays an explicit animation over it. Changes of size or line width rebuild the path for
 * both layers.
 */
#include "platform/ui/round_progress_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/bezier_path.h"

namespace ui {

RoundProgressView::RoundProgressView() { init(); }
RoundProgressView::RoundProgressView(const core::Rect& frame) : View(frame) { init(); }

void RoundProgressView::init() {
  setBackgroundColor(Color::clearColor());
  track_ = ShapeLayer::make();
  arc_ = ShapeLayer::make();
  // The track is added first, so the arc is drawn over it.
  for (auto& l : {track_, arc_}) {
    l->setFillColor(std::nullopt);
    l->setLineCap(LineCap::Butt);
    layer()->addSublayer(l);
  }
  arc_->setLineCap(LineCap::Round);
  View::performWithoutAnimation([&] {
    track_->setStrokeEnd(1);
    arc_->setStrokeEnd(0);
    updatePaths();
  });
}

void RoundProgressView::setProgress(double progress, bool animated) {
  progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  // Read before the running animation is removed, or the starting point would be lost. A ring on
  // its way from 0.2 to 0.8 that shows 0.5 when told 0.9 goes on from 0.5.
  double shown = presentedProgress();
  arc_->removeAnimation("strokeEnd");
  View::performWithoutAnimation([&] { arc_->setStrokeEnd(progress_); });
  if (!animated || shown == progress_) return;
  // A plain sublayer: its move is an explicit animation from what is shown now.
  auto move = BasicAnimation::withKeyPath("strokeEnd");
  move->fromValue = shown;
  move->toValue = progress_;
  move->duration = animationDuration;
  move->timingFunction = TimingFunction::EaseInEaseOut;
  arc_->addAnimation(move, "strokeEnd");
}

double RoundProgressView::presentedProgress() const {
  auto v = arc_->presentationValue("strokeEnd");
  // Without a numeric presentation value, the stored progress stands in.
  return std::holds_alternative<double>(v) ? std::get<double>(v) : progress_;
}

void RoundProgressView::setTrackColor(Color c) {
  trackColor_ = c;
  View::performWithoutAnimation([&] { track_->setStrokeColor(c); });
}

void RoundProgressView::setProgressTintColor(Color c) {
  tintColor_ = c;
  View::performWithoutAnimation([&] { arc_->setStrokeColor(c); });
}

void RoundProgressView::setLineWidth(double w) {
  lineWidth_ = std::max(0.0, w);
  View::performWithoutAnimation([&] { updatePaths(); });
}

void RoundProgressView::layoutSubviews() {
  View::layoutSubviews();
  View::performWithoutAnimation([&] { updatePaths(); });
}

void RoundProgressView::updatePaths() {
  core::Rect b = bounds();
  // Half the line lies outside the path: a 100 point square with line width 4 gives radius 48, and
  // 48 + 2 reaches the edge exactly. A line wider than the view gives radius 0.
  double radius = std::max(0.0, (std::min(b.width(), b.height()) - lineWidth_) / 2);
  // Minus a quarter turn puts the start at 12 o'clock.
  double start = -std::numbers::pi / 2;
  auto circle = BezierPath::withArcCenter(b.center(), radius, start, start + 2 * std::numbers::pi, true);
  for (auto& l : {track_, arc_}) {
    l->setFrame(b);
    l->setPath(circle);
    l->setLineWidth(lineWidth_);
  }
  track_->setStrokeColor(trackColor_);
  arc_->setStrokeColor(tintColor_);
}

}  // namespace ui

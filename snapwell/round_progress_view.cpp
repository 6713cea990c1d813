/*
 * Draws an outlined circle with a pie inside that shows progress. The view clamps the value, adds
 * an animation if asked and then sets the layer's value; the layer stores it and requests a
 * redraw. Drawing reads the presentation value, so the pie follows a running animation. One key
 * string ties the animation to the stored number.
 */
#include "snapwell/round_progress_view.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/animation.h"
#include "platform/ui/application.h"

namespace snapwell {

namespace {

constexpr float kEmptyProgress = 0.000001f;
constexpr float kTopOfCircle = 4.712389f;  // three quarters of a turn, y pointing down
constexpr const char* kProgressKey = "progress";

}  // namespace

void ZWRoundProgressLayerPicker::setProgress(float progress) {
  // Must be read before the assignment, because record() needs the value shown until now.
  ui::AnimValue before = presentationValue(kProgressKey);
  progress_ = progress == 0 ? kEmptyProgress : progress;
  record(kProgressKey, before);
  setNeedsDisplay();
}

ui::AnimValue ZWRoundProgressLayerPicker::modelValue(const std::string& keyPath) const {
  // Stored as a double because presentationProgress() accepts only that alternative.
  if (keyPath == kProgressKey) return static_cast<double>(progress_);
  return ui::Layer::modelValue(keyPath);
}

float ZWRoundProgressLayerPicker::presentationProgress() const {
  auto v = presentationValue(kProgressKey);
  return std::holds_alternative<double>(v) ? static_cast<float>(std::get<double>(v)) : progress_;
}

void ZWRoundProgressLayerPicker::drawContents(cairo_t* cr) const {
  auto b = bounds();
  double r = std::min(b.size.width - 10, b.size.height - 10) / 2;
  if (r <= 0) return;
  double cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;

  ui::setSourceColor(cr, tintColor);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
  cairo_set_line_width(cr, 0.1 * r);
  cairo_stroke(cr);

  // Every redraw starts at the top, whatever was set.
  startAngle = kTopOfCircle;
  // The layer's own setter does not clamp, so the range is enforced here.
  double progress = std::clamp(presentationProgress(), 0.0f, 1.0f);
  if (progress == 0) progress = kEmptyProgress;

  // Increasing angles run clockwise on screen when y points down.
  cairo_new_path(cr);
  // Progress 0.25 sweeps a quarter turn, from the top to three o'clock.
  cairo_arc(cr, cx, cy, 0.78 * r, startAngle, startAngle + progress * 2 * std::numbers::pi);
  cairo_line_to(cr, cx, cy);
  cairo_close_path(cr);
  cairo_fill(cr);
}

ZWRoundProgressViewPicker::ZWRoundProgressViewPicker() : ZWRoundProgressViewPicker(core::Rect{}) {}

ZWRoundProgressViewPicker::ZWRoundProgressViewPicker(const core::Rect& frame)
    : ui::View(std::make_shared<ZWRoundProgressLayerPicker>(), frame) {
  initIVars();
}

void ZWRoundProgressViewPicker::initIVars() {
  animationDuration = 0.25;
  setBackgroundColor(ui::Color::clearColor());
  ring().tintColor = ui::Color{0, 175 / 255.0, 229 / 255.0, 1};
  ring().trackColor = ui::Color::whiteColor();
  ring().setContentsScale(ui::Screen::main().scale());
}

// Compares with the stored value, not the one on screen mid-animation.
void ZWRoundProgressViewPicker::setProgress(float progress) { setProgress(progress, progress > this->progress()); }

void ZWRoundProgressViewPicker::setProgress(float progress, bool animated) {
  progress = std::clamp(progress, 0.0f, 1.0f);
  if (animated) {
    auto anim = ui::BasicAnimation::withKeyPath(kProgressKey);
    anim->duration = animationDuration;
    // Read before ring().setProgress() below overwrites it; otherwise the animation would start at
    // its end.
    anim->fromValue = static_cast<double>(ring().progress());
    anim->toValue = static_cast<double>(progress);
    ring().addAnimation(anim, "progressAnimation");
  }
  ring().setProgress(progress);
}

void ZWRoundProgressViewPicker::setTintColor(ui::Color color) {
  ring().tintColor = color;
  // The colour is a plain field, so the redraw has to be requested here.
  ring().setNeedsDisplay();
}

void ZWRoundProgressViewPicker::setTrackColor(ui::Color color) {
  ring().trackColor = color;
  ring().setNeedsDisplay();
}

void ZWRoundProgressViewPicker::setStartAngle(float angle) {
  ring().startAngle = angle;
  ring().setNeedsDisplay();
}

}  // namespace snapwell

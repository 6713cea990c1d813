/*
 * Turns a touch position into a number in a range and draws that number as a thumb on a
 * two-coloured track. Dragging runs through beginTracking, continueTracking and endTracking, which
 * share dragging_ and changedWhileDragging_ and store the result through setValue.
 * thumbRectForBounds maps a value to a position and valueForX maps a position back, so the two
 * must use the same thumb size and travel.
 */
#include "platform/ui/slider.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

Slider::Slider() : Slider(core::Rect{}) {}
Slider::Slider(const core::Rect& frame) : Control(frame) {}

void Slider::setValue(double v, bool animated) {
  (void)animated;
  // NaN and infinities are dropped, leaving the old value; std::clamp would let NaN through.
  if (!std::isfinite(v)) return;
  value_ = std::clamp(v, min_, max_);
  setNeedsDisplay();
}
void Slider::setMinimumValue(double v) {
  // An end that crosses the other pushes it along, so min_ <= max_ holds, as std::clamp needs.
  // With a range of 0 to 1, a new minimum of 5 makes the range 5 to 5, and setValue then pulls the
  // value to 5.
  min_ = v;
  if (max_ < min_) max_ = min_;
  setValue(value_);
}
void Slider::setMaximumValue(double v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  setValue(value_);
}
void Slider::setThumbImage(std::shared_ptr<Image> image, uint32_t) {
  thumbImage_ = std::move(image);
  setNeedsDisplay();
}

core::Rect Slider::trackRectForBounds(const core::Rect& b) const {
  return core::Rect::make(b.origin.x + 2, b.midY() - 1, std::max(0.0, b.size.width - 4), 2);
}

core::Rect Slider::thumbRectForBounds(const core::Rect& b, const core::Rect&, double value) const {
  core::Size t = thumbImage_ ? thumbImage_->size() : core::Size{28, 28};
  double range = max_ - min_;
  // An empty range puts the thumb at the left end instead of dividing by zero.
  double f = range > 0 ? std::clamp((value - min_) / range, 0.0, 1.0) : 0.0;
  return core::Rect::make(b.origin.x + f * (b.size.width - t.width), b.midY() - t.height / 2, t.width, t.height);
}

core::Size Slider::sizeThatFits(core::Size size) const { return {size.width, 31}; }

// The inverse of thumbRectForBounds, measured at the thumb's center. With a width of 228 and a
// 28-point thumb the span is 200, so x = 64 gives (64 - 14) / 200 = 0.25 of the range. Positions
// beyond the ends are clamped.
double Slider::valueForX(double x) const {
  core::Rect b = bounds();
  core::Size t = thumbImage_ ? thumbImage_->size() : core::Size{28, 28};
  double span = b.size.width - t.width;
  double f = span > 0 ? (x - b.origin.x - t.width / 2) / span : 0;
  return min_ + std::clamp(f, 0.0, 1.0) * (max_ - min_);
}

bool Slider::beginTracking(const Touch& touch, const Event*) {
  core::Point p = touch.locationInView(this);
  // The thumb is grown by 10 points on each side, so the default 28 x 28 thumb accepts touches in
  // a 48 x 48 square. A touch elsewhere on the track starts no drag.
  core::Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_).insetBy(-10, -10);
  dragging_ = thumb.containsPoint(p);
  changedWhileDragging_ = false;
  return dragging_;
}

bool Slider::continueTracking(const Touch& touch, const Event* event) {
  if (!dragging_) return false;
  double v = valueForX(touch.locationInView(this).x);
  if (v != value_) {
    setValue(v);
    changedWhileDragging_ = true;
    if (isContinuous) sendActionsForControlEvents(ControlEventValueChanged, event);
  }
  return true;
}

void Slider::endTracking(const Touch* touch, const Event* event) {
  if (dragging_ && touch) {
    double v = valueForX(touch->locationInView(this).x);
    if (v != value_) {
      setValue(v);
      changedWhileDragging_ = true;
      if (isContinuous) sendActionsForControlEvents(ControlEventValueChanged, event);
    }
    // When isContinuous is false, the moves were only noted in changedWhileDragging_, and one
    // event reports them here. A null touch skips this block and just ends the drag.
    if (!isContinuous && changedWhileDragging_) sendActionsForControlEvents(ControlEventValueChanged, event);
  }
  dragging_ = false;
}

void Slider::draw(const core::Rect&) {
  cairo_t* cr = currentContext();
  core::Rect b = bounds();
  core::Rect track = trackRectForBounds(b);
  core::Rect thumb = thumbRectForBounds(b, track, value_);
  double split = thumb.midX();
  setSourceColor(cr, minimumTrackTintColor.value_or(tintColor()));
  cairo_rectangle(cr, track.minX(), track.minY(), std::max(0.0, split - track.minX()), track.size.height);
  cairo_fill(cr);
  setSourceColor(cr, maximumTrackTintColor.value_or(Color(0.89, 0.89, 0.9, 1)));
  cairo_rectangle(cr, split, track.minY(), std::max(0.0, track.maxX() - split), track.size.height);
  cairo_fill(cr);
  if (thumbImage_) {
    thumbImage_->drawInRect(cr, thumb);
    return;
  }
  cairo_new_path(cr);
  cairo_arc(cr, thumb.midX(), thumb.midY() + 1, thumb.size.width / 2, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
  cairo_fill(cr);
  cairo_arc(cr, thumb.midX(), thumb.midY(), thumb.size.width / 2, 0, 2 * M_PI);
  setSourceColor(cr, thumbTintColor.value_or(Color::whiteColor()));
  cairo_fill(cr);
}

}  // namespace ui

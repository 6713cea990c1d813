/*
 * Draws and measures a text label, a spinner and a progress bar. The label and style setters store
 * a value and ask for a redraw; drawing then reads the stored style, the current context and the
 * bounds. The spinner turns through a layer animation instead of redrawing its spokes, and the
 * progress bar paints just its track, leaving the filled part to a subview.
 */
#include "platform/ui/label.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

// Label ------------------------------------------------------------------------------------

Label::Label() : Label(core::Rect{}) {}
Label::Label(const core::Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  style_.font = Font::systemFont(17);
  style_.color = Color::blackColor();
  style_.numberOfLines = 1;
}

void Label::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}
void Label::setFont(Font f) {
  style_.font = f;
  setNeedsDisplay();
}
void Label::setTextColor(Color c) {
  style_.color = c;
  setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment a) {
  style_.alignment = a;
  setNeedsDisplay();
}
void Label::setNumberOfLines(int n) {
  // Negative counts become 0. Only a count of exactly 1 is measured as a single line.
  style_.numberOfLines = std::max(0, n);
  setNeedsDisplay();
}
void Label::setLineBreakMode(LineBreakMode m) {
  style_.lineBreakMode = m;
  setNeedsDisplay();
}

// Goes through two hooks, so a subclass can change the rectangle without touching the drawing.
void Label::draw(const core::Rect&) { drawTextInRect(textRectForBounds(bounds(), style_.numberOfLines)); }

void Label::drawTextInRect(const core::Rect& rect) {
  TextStyle s = style_;
  // Dims the copy, so the stored colour comes back unchanged once the label is enabled again.
  if (!isEnabled) s.color = s.color.withAlpha(s.color.alpha * 0.5);
  drawText(currentContext(), text_, s, rect);
}

core::Rect Label::textRectForBounds(const core::Rect& b, int) const { return b; }

core::Size Label::sizeThatFits(core::Size size) const {
  // For a single line the offered width has no effect: 0 is passed instead, and Clip replaces the
  // label's own break mode for measuring.
  double maxW = style_.numberOfLines == 1 ? 0 : size.width;
  TextStyle s = style_;
  if (style_.numberOfLines == 1) s.lineBreakMode = LineBreakMode::Clip;
  core::Size m = measureText(text_, s, maxW);
  // Empty text takes up no height, even though the font has a line height.
  if (text_.empty()) m.height = 0;
  return m;
}

core::Size Label::intrinsicContentSize() const { return sizeThatFits({1e6, 1e6}); }

// ActivityIndicatorView --------------------------------------------------------------------

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style) {
  setUserInteractionEnabled(false);
  sizeToFit();
  // Hidden until the first startAnimating, whatever hidesWhenStopped says.
  setHidden(true);
}

// Leaves the frame alone; a change between 20 and 37 points needs a sizeToFit as well.
void ActivityIndicatorView::setStyle(ActivityIndicatorStyle s) {
  style_ = s;
  setNeedsDisplay();
}

core::Size ActivityIndicatorView::sizeThatFits(core::Size) const {
  bool large = style_ == ActivityIndicatorStyle::Large || style_ == ActivityIndicatorStyle::WhiteLarge;
  return large ? core::Size{37, 37} : core::Size{20, 20};
}

void ActivityIndicatorView::startAnimating() {
  // Without this check a second call would replace the running turn and make it jump back to its
  // start.
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  auto spin = BasicAnimation::withKeyPath("transform.rotation.z");
  spin->fromValue = 0.0;
  // The start and end angles look the same, so the turn repeats without a visible jump.
  spin->toValue = 2 * M_PI;
  spin->duration = 1.0;
  spin->repeatCount = std::numeric_limits<float>::infinity();
  layer()->addAnimation(spin, "spin");
}

void ActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  layer()->removeAnimation("spin");
  if (hidesWhenStopped) setHidden(true);
}

void ActivityIndicatorView::draw(const core::Rect&) {
  cairo_t* cr = currentContext();
  core::Rect b = bounds();
  Color c = color
                .value_or(style_ == ActivityIndicatorStyle::White || style_ == ActivityIndicatorStyle::WhiteLarge
                              ? Color::whiteColor()
                              : Color::grayColor())
                .resolved();
  double r = std::min(b.size.width, b.size.height) / 2;
  double cx = b.midX(), cy = b.midY();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, std::max(2.0, r * 0.2));
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    // Opacity climbs from 0.25 at the first spoke to 1 at the last (i = 11), which gives the ring
    // a direction.
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * (0.25 + 0.75 * i / 11.0));
    // A spoke runs from 0.5 to 0.9 of the radius: in a 20 point view, from 5 to 9 points off the
    // centre.
    cairo_move_to(cr, cx + std::cos(a) * r * 0.5, cy + std::sin(a) * r * 0.5);
    cairo_line_to(cr, cx + std::cos(a) * r * 0.9, cy + std::sin(a) * r * 0.9);
    cairo_stroke(cr);
  }
}

// ProgressView -----------------------------------------------------------------------------

ProgressView::ProgressView(ProgressViewStyle style) : style_(style) {
  setUserInteractionEnabled(false);
  fill_ = std::make_shared<View>();
  addSubview(fill_);
  setClipsToBounds(true);
}

core::Size ProgressView::sizeThatFits(core::Size size) const {
  return {size.width, style_ == ProgressViewStyle::Bar ? 2.5 : 4};
}

void ProgressView::setProgress(double p, bool animated) {
  // NaN would pass through clamp and spoil the fill's width, so a value that is not finite counts
  // as 0.
  progress_ = std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
  core::Rect b = bounds();
  core::Rect f = core::Rect::make(0, 0, b.size.width * progress_, b.size.height);
  if (animated)
    View::animate(0.25, [&] { fill_->setFrame(f); });
  else
    View::performWithoutAnimation([&] { fill_->setFrame(f); });
}

void ProgressView::layoutSubviews() {
  core::Rect b = bounds();
  // The fill's width is absolute, so it is worked out again for new bounds: at 0.25, going from
  // 100 to 200 wide moves it from 25 to 50.
  fill_->setFrame(core::Rect::make(0, 0, b.size.width * progress_, b.size.height));
  fill_->setBackgroundColor(progressTintColor.value_or(tintColor()));
}

void ProgressView::draw(const core::Rect&) {
  cairo_t* cr = currentContext();
  core::Rect b = bounds();
  setSourceColor(cr, trackTintColor.value_or(Color(0.89, 0.89, 0.9, 1)));
  cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
  cairo_fill(cr);
}

}  // namespace ui

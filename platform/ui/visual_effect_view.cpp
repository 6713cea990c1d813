/*
 * Builds a translucent panel from a flat background colour and one child that holds the content
 * and follows the panel's bounds. Construction and later style changes both go through setStyle(),
 * so the stored style and the colour stay in step.
 */
#include "platform/ui/visual_effect_view.h"

namespace ui {

VisualEffectView::VisualEffectView(BlurEffectStyle style) : VisualEffectView(style, core::Rect::zero()) {}

VisualEffectView::VisualEffectView(BlurEffectStyle style, const core::Rect& frame) : View(frame), style_(style) {
  content_ = std::make_shared<View>(bounds());
  content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  addSubview(content_);
  setStyle(style);
}

void VisualEffectView::setStyle(BlurEffectStyle style) {
  style_ = style;
  setBackgroundColor(fillColor(style));
}

// Restores the full-size content on each layout pass, even if its frame was changed meanwhile.
void VisualEffectView::layoutSubviews() { content_->setFrame(bounds()); }

Color VisualEffectView::fillColor(BlurEffectStyle style) {
  switch (style) {
    case BlurEffectStyle::Dark:
      return Color::white(0.11, 0.73);
    case BlurEffectStyle::Light:
      return Color::white(0.97, 0.6);
    case BlurEffectStyle::ExtraLight:
      return Color::white(0.97, 0.82);
    case BlurEffectStyle::Regular:
    case BlurEffectStyle::Prominent:
      return Color::white(0.9, 0.75);
  }
  // Reached only by a number without an enumerator, such as 3 cast to the enum; it gets the
  // ExtraLight fill.
  return Color::white(0.97, 0.82);
}

}  // namespace ui

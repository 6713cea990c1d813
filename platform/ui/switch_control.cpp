/*
 * Shows a boolean as a knob at the left or right of a coloured pill. A touch released inside flips
 * the state through setOn, which lays the knob out again, and only then sends value-changed, so
 * handlers read the new state. Calling setOn from code sends no event.
 */
#include "platform/ui/switch_control.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

Switch::Switch() : Switch(core::Rect::make(0, 0, 51, 31)) {}
// Only the frame's origin is used; the size is fixed at 51 x 31.
Switch::Switch(const core::Rect& frame) : Control(core::Rect{frame.origin, {51, 31}}) {
  knob_ = std::make_shared<View>();
  knob_->setUserInteractionEnabled(false);
  knob_->setCornerRadius(13.5);
  knob_->setBackgroundColor(Color::whiteColor());
  addSubview(knob_);
  setCornerRadius(15.5);
  layoutSubviews();
}

core::Size Switch::sizeThatFits(core::Size) const { return {51, 31}; }

void Switch::setOn(bool on, bool animated) {
  if (on_ == on) return;
  on_ = on;
  if (animated)
    View::animate(0.25, [&] { layoutSubviews(); });
  else
    View::performWithoutAnimation([&] { layoutSubviews(); });
}

void Switch::layoutSubviews() {
  core::Rect b = bounds();
  double d = b.size.height - 4;
  // At 51 x 31 the knob is 27 wide, with x = 2 when off and 51 - 27 - 2 = 22 when on.
  knob_->setFrame(core::Rect::make(on_ ? b.size.width - d - 2 : 2, 2, d, d));
  knob_->setCornerRadius(d / 2);
  if (thumbTintColor) knob_->setBackgroundColor(*thumbTintColor);
  setBackgroundColor(on_ ? onTintColor.value_or(Color::rgb255(52, 199, 89)) : Color(0.89, 0.89, 0.9, 1));
}

void Switch::endTracking(const Touch* touch, const Event* event) {
  if (touch && pointInside(touch->locationInView(this), event)) {
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEventValueChanged, event);
  }
}

}  // namespace ui

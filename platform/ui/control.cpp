/*
 * Keeps a control's registered actions and turns the touches it receives into control events. Each
 * touch handler updates the inside, highlight and tracking state first and then sends its events,
 * so actions see the new state. The tracking hooks let a subclass follow the touch, and a hook
 * that returns false ends tracking without stopping highlights or events.
 */
#include "platform/ui/control.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

// Control ----------------------------------------------------------------------------------

Control::Control() : Control(core::Rect{}) {}
Control::Control(const core::Rect& frame) : View(frame) {}

// Stores one entry per event bit: a mask of touch down and touch up inside, 1 | 64, makes two. A
// repeated registration keeps the earlier block. The loop ends when the shift pushes the bit out
// and leaves 0.
void Control::addTarget(const void* target, const std::string& action, uint32_t events, ControlAction block) {
  for (uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (!(events & bit)) continue;
    bool exists = std::any_of(actions_.begin(), actions_.end(), [&](const Entry& e) {
      return e.target == target && e.action == action && e.event == bit;
    });
    if (!exists) actions_.push_back({target, action, bit, block});
  }
}

// Since entries are per bit, an action registered for 1 | 64 and removed for 64 still answers to
// 1.
void Control::removeTarget(const void* target, const std::string& action, uint32_t events) {
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(),
                                [&](const Entry& e) {
                                  return (!target || e.target == target) && (action.empty() || e.action == action) &&
                                         (e.event & events);
                                }),
                 actions_.end());
}

// Unlike in removeTarget, a null target here matches only entries registered with null. A name
// appears once per matching bit.
std::vector<std::string> Control::actionsForTarget(const void* target, uint32_t event) const {
  std::vector<std::string> out;
  for (const auto& e : actions_)
    if (e.target == target && (e.event & event)) out.push_back(e.action);
  return out;
}

void Control::sendActionsForControlEvents(uint32_t events, const Event* event) {
  // Keeps the control alive if an action drops the last other reference. The control must be owned
  // by a shared_ptr, or this throws.
  auto keep = shared_from_this();
  // Because the copy is walked, an entry removed by an earlier action still runs this time, and a
  // new one waits for the next send.
  auto entries = actions_;  // actions may add or remove targets
  for (const auto& e : entries)
    if ((e.event & events) && e.block) e.block(*this, event);
}

void Control::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  stateDidChange();
}
void Control::setSelected(bool s) {
  if (selected_ == s) return;
  selected_ = s;
  stateDidChange();
}
void Control::setHighlighted(bool h) {
  if (highlighted_ == h) return;
  highlighted_ = h;
  stateDidChange();
}

// Bits combine: disabled and selected gives 2 | 4 = 6.
uint32_t Control::state() const {
  uint32_t s = ControlStateNormal;
  if (highlighted_) s |= ControlStateHighlighted;
  if (!enabled_) s |= ControlStateDisabled;
  if (selected_) s |= ControlStateSelected;
  return s;
}

bool Control::beginTracking(const Touch&, const Event*) { return true; }
bool Control::continueTracking(const Touch&, const Event*) { return true; }
void Control::endTracking(const Touch*, const Event*) {}
void Control::cancelTracking(const Event*) {}

// Only the first touch of the set is followed. A second quick tap sends the repeat event instead
// of touch down, not both.
void Control::touchesBegan(const TouchSet& touches, const Event* event) {
  if (!enabled_ || touches.empty()) return;
  const Touch& t = *touches.front();
  touchInside_ = true;
  tracking_ = beginTracking(t, event);
  setHighlighted(true);
  sendActionsForControlEvents(t.tapCount > 1 ? ControlEventTouchDownRepeat : ControlEventTouchDown, event);
}

void Control::touchesMoved(const TouchSet& touches, const Event* event) {
  if (!enabled_ || touches.empty()) return;
  const Touch& t = *touches.front();
  bool inside = pointInside(t.locationInView(this), event);
  // The old value is saved before it is overwritten, since enter and exit are sent only on a
  // change. Leaving sends 8 | 32 in one call, so actions run in registration order, not by event.
  bool was = touchInside_;
  touchInside_ = inside;
  setHighlighted(inside);
  if (tracking_) tracking_ = continueTracking(t, event);
  uint32_t ev = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
  if (inside != was) ev |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
  sendActionsForControlEvents(ev, event);
}

void Control::touchesEnded(const TouchSet& touches, const Event* event) {
  if (touches.empty()) return;
  const Touch& t = *touches.front();
  bool inside = pointInside(t.locationInView(this), event);
  touchInside_ = inside;
  // Done before the enabled check, so a control disabled during the touch does not stay
  // highlighted.
  setHighlighted(false);
  if (!enabled_) return;
  if (tracking_) endTracking(&t, event);
  tracking_ = false;
  sendActionsForControlEvents(
      inside ? (ControlEventTouchUpInside | ControlEventPrimaryActionTriggered) : ControlEventTouchUpOutside, event);
}

// Runs for disabled controls too, and tells the tracking hook only if tracking was still on.
void Control::touchesCancelled(const TouchSet&, const Event* event) {
  setHighlighted(false);
  if (tracking_) cancelTracking(event);
  tracking_ = false;
  sendActionsForControlEvents(ControlEventTouchCancel, event);
}

}  // namespace ui

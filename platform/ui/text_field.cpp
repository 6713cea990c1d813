/*
 * Runs the editing life of a single-line field and paints it. A touch released inside asks for
 * first responder status, which turns editing on; until then typed text and deletions are ignored.
 * For typing, deleting, starting and ending, the delegate may refuse first, then the state
 * changes, and only then do control events go out and a redraw is requested.
 */
#include "platform/ui/text_field.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

TextField::TextField() : TextField(core::Rect{}) {}
TextField::TextField(const core::Rect& frame) : Control(frame) {}

// Skips the delegate and sends no EditingChanged event, unlike typed text.
void TextField::setText(std::string t) {
  text_ = std::move(t);
  setNeedsDisplay();
}

bool TextField::becomeFirstResponder() {
  // Asking again while editing succeeds at once, without repeating the delegate calls or the
  // event.
  if (editing_) return true;
  auto d = delegate.lock();
  if (d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Control::becomeFirstResponder()) return false;
  editing_ = true;
  // Cleared before the delegate hears that editing began, so the delegate already sees the empty
  // text.
  if (clearsOnBeginEditing) text_.clear();
  if (d) d->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  setNeedsDisplay();
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_) return Control::resignFirstResponder();
  auto d = delegate.lock();
  if (d && !d->textFieldShouldEndEditing(*this)) return false;
  Control::resignFirstResponder();
  // Turned off before the callbacks, so a delegate that resigns again from within them takes the
  // early path above instead of re-entering this one.
  editing_ = false;
  if (d) d->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  setNeedsDisplay();
  return true;
}

void TextField::insertText(const std::string& text) {
  if (!editing_) return;
  auto d = delegate.lock();
  // Only a lone newline counts as the return key. It leaves the text and the editing state
  // untouched here, and without a delegate the event is sent.
  if (text == "\n") {
    if (!d || d->textFieldShouldReturn(*this)) sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return;
  }
  // Insertion is at the end: adding "d" to "abc" asks about location 3, length 0.
  if (d && !d->shouldChangeCharactersInRange(*this, text_.size(), 0, text)) return;
  text_ += text;
  sendActionsForControlEvents(ControlEventEditingChanged);
  setNeedsDisplay();
}

void TextField::deleteBackward() {
  if (!editing_ || text_.empty()) return;
  // The empty check above keeps this subtraction from wrapping. For "aé", three bytes, cut starts
  // at 2, steps back to 1, and the delegate is asked about location 1, length 2.
  size_t cut = text_.size() - 1;
  // Step back over UTF-8 continuation bytes so a code point is never split.
  while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  auto d = delegate.lock();
  if (d && !d->shouldChangeCharactersInRange(*this, cut, text_.size() - cut, "")) return;
  text_.erase(cut);
  sendActionsForControlEvents(ControlEventEditingChanged);
  setNeedsDisplay();
}

void TextField::endTracking(const Touch* touch, const Event* event) {
  if (touch && pointInside(touch->locationInView(this), event)) becomeFirstResponder();
}

void TextField::draw(const core::Rect&) {
  cairo_t* cr = currentContext();
  core::Rect b = bounds();
  if (borderStyle == TextBorderStyle::RoundedRect || borderStyle == TextBorderStyle::Line ||
      borderStyle == TextBorderStyle::Bezel) {
    cairo_new_path(cr);
    // The half-point inset keeps the 1-wide stroke inside the bounds. Line and Bezel both get
    // square corners.
    BezierPath::withRoundedRect(b.insetBy(0.5, 0.5), borderStyle == TextBorderStyle::RoundedRect ? 5 : 0)
        .addToContext(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Keeps the path, which the stroke below needs.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  TextStyle s;
  s.font = font;
  s.alignment = textAlignment;
  s.numberOfLines = 1;
  core::Rect r = b.insetBy(7, 0);
  if (r.isNull()) return;
  // The placeholder depends on empty text alone, so it also shows during editing.
  if (text_.empty()) {
    s.color = Color(0.24, 0.24, 0.26, 0.3);
    drawText(cr, placeholder, s, r);
  } else {
    s.color = textColor;
    drawText(cr, text_, s, r);
  }
}

}  // namespace ui

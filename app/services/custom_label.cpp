/*
 * Moves only the rectangle handed to the base label's text drawing, not the label's frame.
 */
#include "app/services/custom_label.h"

namespace sonvelle {

void customLabel::drawTextInRect(const core::Rect& rect) {
  ui::Label::drawTextInRect(
      core::Rect::make(rect.origin.x, rect.origin.y + 25, rect.size.width, rect.size.height - 25));
}

}  // namespace sonvelle

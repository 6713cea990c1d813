/*
 * Moves and resizes a view by reading its frame, altering one part and writing the whole frame
 * back with a single setFrame call.
 */
#include "app/services/frame_accessors.h"

namespace sonvelle {
namespace {

template <class Change>
void changeFrame(ui::View& v, Change change) {
  core::Rect frame = v.frame();
  change(frame);
  v.setFrame(frame);
}

}  // namespace

void setLeft(ui::View& v, double value) {
  changeFrame(v, [&](core::Rect& f) { f.origin.x = value; });
}
void setTop(ui::View& v, double value) {
  changeFrame(v, [&](core::Rect& f) { f.origin.y = value; });
}
void setRight(ui::View& v, double value) {
  // Moves the view without stretching it: with width 50, a right edge of 120 puts x at 70.
  changeFrame(v, [&](core::Rect& f) { f.origin.x = value - f.size.width; });
}
void setBottom(ui::View& v, double value) {
  changeFrame(v, [&](core::Rect& f) { f.origin.y = value - f.size.height; });
}
void setWidth(ui::View& v, double value) {
  changeFrame(v, [&](core::Rect& f) { f.size.width = value; });
}
void setHeight(ui::View& v, double value) {
  changeFrame(v, [&](core::Rect& f) { f.size.height = value; });
}
void setOriginX(ui::View& v, double value) { setLeft(v, value); }
void setOriginY(ui::View& v, double value) { setTop(v, value); }

void setSize(ui::View& v, core::Size size) {
  core::Point centre = v.center();
  changeFrame(v, [&](core::Rect& f) { f.size = size; });
  // Resizing alone keeps the origin and shifts the centre: x 10 and width 100 cut to 60 moves it
  // from 60 to 40. Restoring 60 leaves x at 30.
  v.setCenter(centre);
}

}  // namespace sonvelle

/*
 * Gives both constructors the same colours and animation time through one shared method, so a view
 * looks alike however it is created.
 */
#include "app/shell/mrw_round_progress_view.h"

namespace sonvelle {

MRWRoundProgressView::MRWRoundProgressView() { setDefaults(); }

MRWRoundProgressView::MRWRoundProgressView(const core::Rect& frame) : ui::RoundProgressView(frame) { setDefaults(); }

void MRWRoundProgressView::setDefaults() {
  animationDuration = 0.25;
  setBackgroundColor(ui::Color::clearColor());
  setProgressTintColor(ui::Color(0.2, 0.45, 0.8, 1));
  setTrackColor(ui::Color::whiteColor());
}

}  // namespace sonvelle

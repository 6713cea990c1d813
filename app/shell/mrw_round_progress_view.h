#pragma once

#include "platform/ui/round_progress_view.h"

namespace sonvelle {

// The round progress view of interface files: 0.25 s moves, a blue ring on a white track, and
// a progress that animates only when it grows.
class MRWRoundProgressView : public ui::RoundProgressView {
public:
  MRWRoundProgressView();
  explicit MRWRoundProgressView(const core::Rect& frame);
  double startAngle = 0;  // where the ring starts (radians from 12 o'clock)
  // Animated when larger than the current value, set at once otherwise.
  void setProgress(double progress) { setProgress(progress, progress > this->progress()); }
  void setProgress(double progress, bool animated) { ui::RoundProgressView::setProgress(progress, animated); }

private:
  void setDefaults();
};

}  // namespace sonvelle

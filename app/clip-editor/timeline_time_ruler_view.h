#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/view.h"

namespace sonvelle {

// The seconds scale above the timeline's thumbnail strip: a label every few seconds and dots
// between, at the timeline's points per second. Redraws only when the scale or the whole-second
// count changes.
class TimelineTimeRulerView : public ui::View {
public:
  using ui::View::View;

  struct Steps {
    int64_t label = 1;  // seconds between labels
    int64_t dot = 1;    // seconds between dots
  };
  // The label and dot steps for a scale of `perSecWidth` points per second.
  static Steps stepsFor(double perSecWidth);
  // "0s" for 0, "" for a negative second, else the number and "s".
  static std::string timeText(int64_t second);

  void drawRuler(double duration, double perSecWidth);

  double activePerSecTimelineWidth = 0;
  int64_t activeNumberOfPoints = 0;
};

}  // namespace sonvelle

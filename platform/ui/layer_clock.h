#pragma once

namespace ui {

// The media clock every layer time derives from: core::Clock's current time in seconds.
double currentMediaTime();

// A layer's own time base over the media clock:
//   local = (media - beginTime) * speed + timeOffset.
// Speed 0 freezes the layer at timeOffset; pause() and resume() freeze it and let it go on
// from the very instant it was frozen, so whatever it drives continues without a jump.
struct LayerClock {
  double speed = 1;
  double timeOffset = 0;
  double beginTime = 0;

  double convertTime(double mediaTime) const { return (mediaTime - beginTime) * speed + timeOffset; }
  double currentTime() const { return convertTime(currentMediaTime()); }
  bool isPaused() const { return speed == 0; }
  // Stops the layer's time where it is now.
  void pause();
  // Runs a paused layer on at speed 1 from the time it was paused at; a running clock is kept.
  void resume();
};

}  // namespace ui

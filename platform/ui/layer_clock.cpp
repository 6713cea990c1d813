/*
 * Freezes and restarts a layer's clock by rewriting its fields around the current media time.
 */
#include "platform/ui/layer_clock.h"

#include "platform/core/clock.h"

namespace ui {

double currentMediaTime() { return core::Clock::current().now(); }

void LayerClock::pause() {
  if (isPaused()) return;
  double now = currentTime();
  speed = 0;
  timeOffset = now;
}

void LayerClock::resume() {
  if (!isPaused()) return;
  double frozen = timeOffset;
  speed = 1;
  timeOffset = 0;
  // currentTime() now returns plain media time: at 50, frozen at 12, beginTime becomes 38.
  beginTime = 0;
  beginTime = currentTime() - frozen;
}

}  // namespace ui

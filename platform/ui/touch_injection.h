#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/ui/responder.h"

namespace ui {

class Window;

// Synthetic fingers for tests and scripted demos: each touch is stamped with the clock's
// time, so spacing touches out means advancing the (virtual) clock. Points are in window
// coordinates; a finger that lands on nothing (or while interaction is ignored) is dropped.
class TouchInjector {
public:
  explicit TouchInjector(Window& window) : window_(window) {}

  void down(core::Point p, int finger = 0);
  void move(core::Point p, int finger = 0);
  void up(core::Point p, int finger = 0);
  void up(int finger = 0);  // where the finger is
  void cancel(int finger = 0);
  bool isDown(int finger = 0) const { return touches_.count(finger) > 0; }

  // Advances the clock (firing timers, animations and deceleration on the way).
  static void wait(double seconds);
  // Advances the clock to an absolute time (nothing when that time has passed), so that the
  // next touch happens then.
  static void at(double time);

  // Down and up at one point, `hold` seconds apart.
  void tap(core::Point p, double hold = 0.05);
  // Down at the first point, through every point of the path (each leg in `steps` moves)
  // over `duration` seconds, then, when `lift`, up at the last point without pausing:
  // a fling keeps the velocity of the last leg.
  void pan(const std::vector<core::Point>& path, double duration = 0.3, int steps = 10, bool lift = true);
  // Holds still for `duration` seconds, then lifts.
  void longPress(core::Point p, double duration);
  // Two fingers about `center`, horizontally apart, from one distance to another.
  void pinch(core::Point center, double fromDistance, double toDistance, double duration = 0.3, int steps = 10);

private:
  void send(const std::shared_ptr<Touch>& t);
  Window& window_;
  std::map<int, std::shared_ptr<Touch>> touches_;
};

}  // namespace ui

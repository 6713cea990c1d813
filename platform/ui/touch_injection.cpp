/*
 * Turns scripted finger actions into Touch events and feeds them to the window, one touch per
 * event. down() hit-tests and records a shared Touch under the finger's number; move(), up() and
 * cancel() look that record up, change it and send it again, doing nothing when the finger is not
 * down. tap(), pan(), longPress() and pinch() are built from these calls, with waits that advance
 * the clock between them.
 */
#include "platform/ui/touch_injection.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/ui/window.h"

namespace ui {

void TouchInjector::wait(double seconds) {
  if (seconds > 0) core::Clock::current().advance(seconds);
}

void TouchInjector::at(double time) { wait(time - core::Clock::current().now()); }

void TouchInjector::send(const std::shared_ptr<Touch>& t) {
  Event e;
  e.timestamp = t->timestamp;
  e.allTouches = {t};
  window_.sendEvent(e);
}

void TouchInjector::down(core::Point p, int finger) {
  // A finger already down gets a Cancelled event first, so its old touch is finished before a new
  // one begins.
  if (touches_.count(finger)) cancel(finger);
  // What the finger lands on is what was last laid out.
  window_.layoutIfNeeded();
  View* hit = window_.hitTest(p, nullptr);
  if (!hit) return;
  auto t = std::make_shared<Touch>();
  t->window = &window_;
  t->view = hit->shared_from_this();
  t->phase = TouchPhase::Began;
  t->timestamp = core::Clock::current().now();
  t->locationInWindow = t->previousLocationInWindow = p;
  touches_[finger] = t;
  send(t);
}

void TouchInjector::move(core::Point p, int finger) {
  auto it = touches_.find(finger);
  if (it == touches_.end()) return;
  auto t = it->second;
  t->previousLocationInWindow = t->locationInWindow;
  t->locationInWindow = p;
  t->phase = TouchPhase::Moved;
  t->timestamp = core::Clock::current().now();
  send(t);
}

void TouchInjector::up(core::Point p, int finger) {
  auto it = touches_.find(finger);
  if (it == touches_.end()) return;
  auto t = it->second;
  // Taken out before sending, so a handler sees isDown() false and can put the same finger down
  // again.
  touches_.erase(it);
  t->previousLocationInWindow = t->locationInWindow;
  t->locationInWindow = p;
  t->phase = TouchPhase::Ended;
  t->timestamp = core::Clock::current().now();
  send(t);
}

void TouchInjector::up(int finger) {
  auto it = touches_.find(finger);
  if (it != touches_.end()) up(it->second->locationInWindow, finger);
}

void TouchInjector::cancel(int finger) {
  auto it = touches_.find(finger);
  if (it == touches_.end()) return;
  auto t = it->second;
  touches_.erase(it);
  t->phase = TouchPhase::Cancelled;
  t->timestamp = core::Clock::current().now();
  send(t);
}

void TouchInjector::tap(core::Point p, double hold) {
  down(p);
  wait(hold);
  up(p);
}

void TouchInjector::pan(const std::vector<core::Point>& path, double duration, int steps, bool lift) {
  if (path.empty()) return;
  steps = std::max(1, steps);
  down(path.front());
  // Time is split evenly over the legs, however long each is: three points, 0.3 seconds and 10
  // steps give dt = 0.3 / 20 = 0.015. A one-point path counts as one leg to avoid dividing by
  // zero.
  size_t legs = path.size() > 1 ? path.size() - 1 : 1;
  double dt = duration / double(legs * size_t(steps));
  core::Point last = path.front();
  for (size_t i = 1; i < path.size(); ++i) {
    core::Point a = path[i - 1], b = path[i];
    for (int s = 1; s <= steps; ++s) {
      wait(dt);
      double f = double(s) / steps;
      last = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
      move(last);
    }
  }
  if (lift) up(last);
}

void TouchInjector::longPress(core::Point p, double duration) {
  down(p);
  wait(duration);
  up(p);
}

void TouchInjector::pinch(core::Point c, double from, double to, double duration, int steps) {
  steps = std::max(1, steps);
  down({c.x - from / 2, c.y}, 0);
  down({c.x + from / 2, c.y}, 1);
  for (int s = 1; s <= steps; ++s) {
    wait(duration / steps);
    // From 100 to 200 in 10 steps, the first d is 110, putting the fingers 55 either side of c.
    double d = from + (to - from) * double(s) / steps;
    move({c.x - d / 2, c.y}, 0);
    move({c.x + d / 2, c.y}, 1);
  }
  up(1);
  up(0);
}

}  // namespace ui

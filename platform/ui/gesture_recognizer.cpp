/*
 * Turns streams of touches into taps, pans, long presses, swipes and pinches. Each subclass
 * measures its tracked touches in window coordinates and asks for a state through setState, which
 * notes the location and hands the request to the dispatch engine. The engine may delay or refuse
 * it, so state() can still be Possible after the call; fireActions runs when a request takes
 * effect. Between gestures the engine calls reset so that a subclass can start afresh. Taps and
 * long presses also depend on timers, whose callbacks hold weak pointers.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/timer.h"
#include "platform/ui/gesture_dispatch.h"
#include "platform/ui/view.h"

namespace ui {

namespace {

double distance(core::Point a, core::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Averages the window positions. An empty set returns early with a default point, which avoids
// dividing by zero.
core::Point centroidOf(const TouchSet& touches) {
  core::Point c;
  if (touches.empty()) return c;
  for (const auto& t : touches) {
    c.x += t->locationInWindow.x;
    c.y += t->locationInWindow.y;
  }
  return {c.x / double(touches.size()), c.y / double(touches.size())};
}

// A vector in window coordinates, expressed in `view`'s coordinates.
core::Point windowVectorToView(core::Point v, const View* view) {
  if (!view) return v;
  // Converting the origin as well and subtracting it removes the view's offset, while scale and
  // rotation remain. For an unscaled view at (100, 50), the vector (10, 0) gives (-90, -50) minus
  // (-100, -50), again (10, 0).
  core::Point a = view->convertPointFromView({0, 0}, nullptr);
  core::Point b = view->convertPointFromView(v, nullptr);
  return {b.x - a.x, b.y - a.y};
}

// The inverse of windowVectorToView, used when a caller sets a translation in a view's
// coordinates.
core::Point viewVectorToWindow(core::Point v, const View* view) {
  if (!view) return v;
  core::Point a = view->convertPointToView({0, 0}, nullptr);
  core::Point b = view->convertPointToView(v, nullptr);
  return {b.x - a.x, b.y - a.y};
}

}  // namespace

// GestureRecognizer --------------------------------------------------------------------------

GestureRecognizer::GestureRecognizer(Action action) { addTarget(std::move(action)); }
GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action) {
  if (action) actions_.push_back(std::move(action));
}

// Stores a plain pointer, so the view must detach the recogniser when it lets go of it, as
// removeGestureRecognizer does.
void GestureRecognizer::attachToView(View* v) { view_ = v; }

void GestureRecognizer::setEnabled(bool e) {
  if (enabled_ == e) return;
  // Set before the state request, because the engine reads the flag when it decides. A parked
  // request with no touches left is not failed here; resolve fails it when it sees the flag.
  enabled_ = e;
  if (!e) {
    if (detail::isActiveGestureState(state_))
      setState(GestureRecognizerState::Cancelled);
    else if (state_ == GestureRecognizerState::Possible && !touches_.empty())
      setState(GestureRecognizerState::Failed);
  }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  // Requiring itself to fail would leave a recogniser waiting on its own Possible state, so that
  // is ignored.
  if (other && other.get() != this) requiredToFail_.push_back(other);
}

core::Point GestureRecognizer::locationInView(const View* v) const {
  core::Point c = centroidOf(touches_);
  // Once the fingers are gone the last noted centroid stands in, so an action fired late, say
  // after a wait for a double tap, still gets a location.
  if (touches_.empty()) c = lastLocation_;
  return v ? v->convertPointFromView(c, nullptr) : c;
}

core::Point GestureRecognizer::locationOfTouch(size_t index, const View* v) const {
  if (index >= touches_.size()) return {};
  return touches_[index]->locationInView(v);
}

// Empty defaults, so a subclass need override only the phases it uses.
void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {}

void GestureRecognizer::finishContinuous(GestureRecognizerState ending) {
  // A gesture that has not begun fails without firing actions; one under way takes the given
  // ending and reports it.
  setState(state() == GestureRecognizerState::Possible ? GestureRecognizerState::Failed : ending);
}

void GestureRecognizer::setState(GestureRecognizerState s) {
  // Noted before the transition, because actions may run inside it. With no touches left, the
  // earlier location is kept.
  if (!touches_.empty()) lastLocation_ = centroidOf(touches_);
  detail::transitionGesture(*this, s);
}

void GestureRecognizer::fireActions() {
  auto keep = shared_from_this();
  // Works on a copy, so an action may add further targets without disturbing the loop; those are
  // first called the next time.
  auto actions = actions_;
  for (auto& a : actions) a(*this);
}

// View hooks -------------------------------------------------------------------------------

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g) {
  if (!g) return;
  // A recogniser belongs to one view at a time, so adding it here takes it away from its former
  // view.
  if (View* old = g->view(); old && old != this) old->removeGestureRecognizer(g.get());
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), g) != gestureRecognizers_.end()) return;
  g->attachToView(this);
  gestureRecognizers_.push_back(std::move(g));
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
  auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(), [&](auto& x) { return x.get() == g; });
  if (it == gestureRecognizers_.end()) return;
  // Erasing may drop the last reference, so this copy keeps the recogniser alive until it is
  // detached.
  auto keep = *it;
  gestureRecognizers_.erase(it);
  keep->attachToView(nullptr);
}

// Tap ----------------------------------------------------------------------------------------

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
  // A new finger in time stops the countdown that would have failed a multi-tap between its taps.
  if (timer_) timer_->invalidate();
  timer_.reset();
  for (const auto& t : touches) starts_.push_back(t->locationInWindow);
  maxTouches_ = std::max(maxTouches_, int(numberOfTouches()));
  if (int(numberOfTouches()) > numberOfTouchesRequired) setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
  const auto& ts = trackedTouches();
  for (size_t i = 0; i < ts.size(); ++i) {
    // starts_ grows over successive taps, so the index counts back from its end. In the second tap
    // of one finger, 2 starts - 1 touch + 0 gives index 1, the newest start. If there are more
    // touches than starts, the unsigned subtraction can wrap to a huge value, which the check
    // below rejects.
    size_t si = starts_.size() - ts.size() + i;
    if (si < starts_.size() && distance(ts[i]->locationInWindow, starts_[si]) > allowableMovement) {
      setState(GestureRecognizerState::Failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  // Checks the release position too, since the finger may have moved since the last move event;
  // that can fail the tap, hence the state check next.
  touchesMoved(touches, event);
  if (state() != GestureRecognizerState::Possible) return;
  // The lifting finger is still tracked here. When two fingers lift one by one, the first sees 2 >
  // 1 and returns, and the second sees 1 > 1 as false and completes the tap.
  if (numberOfTouches() > touches.size()) return;  // other fingers still down
  ++taps_;
  // Compares the most fingers seen during this tap, not those left at the end, so a two-finger tap
  // counts even when its fingers lift separately.
  if (maxTouches_ != numberOfTouchesRequired) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  maxTouches_ = 0;
  if (taps_ >= numberOfTapsRequired) {
    setState(GestureRecognizerState::Ended);
    return;
  }
  // The timer must not keep the recogniser alive, so it holds a weak pointer and does nothing if
  // the recogniser is gone or already settled.
  std::weak_ptr<GestureRecognizer> weak = shared_from_this();
  timer_ = core::Timer::scheduled(maximumTapInterval, false, [weak](core::Timer&) {
    if (auto g = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
        g && g->state() == GestureRecognizerState::Possible)
      g->setState(GestureRecognizerState::Failed);
  });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) { setState(GestureRecognizerState::Failed); }

// Runs when the whole gesture is over, not between taps: the engine holds off while a multi-tap is
// still Possible, so taps_ survives from one tap to the next.
void TapGestureRecognizer::reset() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  starts_.clear();
  taps_ = 0;
  maxTouches_ = 0;
}

// Pan ----------------------------------------------------------------------------------------

core::Point PanGestureRecognizer::centroid() const {
  // After the last finger lifts, the newest sample stands in, so translation stays readable.
  if (numberOfTouches() == 0) return samples_.empty() ? core::Point{} : samples_.back().point;
  return centroidOf(trackedTouches());
}

void PanGestureRecognizer::sample(double time) {
  samples_.push_back({time, centroid()});
  // Keep only what the velocity window needs.
  while (samples_.size() > 2 && samples_.back().time - samples_[1].time > 0.1) samples_.erase(samples_.begin());
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  if (numberOfTouches() > maximumNumberOfTouches) {
    // An extra finger stops a pan that has not begun, while one under way carries on.
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
    return;
  }
  double time = touches.empty() ? event.timestamp : touches.front()->timestamp;
  // An added finger makes the centroid jump, so the history restarts; otherwise the jump would
  // count as speed.
  samples_.clear();
  downPoint_ = centroid();
  sample(time);
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  double time = touches.empty() ? event.timestamp : touches.front()->timestamp;
  sample(time);
  if (state() == GestureRecognizerState::Possible) {
    // The request is already parked. Asking again would move origin_, and the movement made while
    // waiting would be lost from the translation.
    if (isWaitingToRecognize()) return;
    if (numberOfTouches() >= minimumNumberOfTouches && distance(centroid(), downPoint_) >= hysteresis) {
      // Translation counts from where the pan was recognised, not from where the finger came down.
      // If it came down at x = 100 and the pan was recognised at 112, the translation starts at 0
      // and is 8 at x = 120.
      origin_ = centroid();
      setState(GestureRecognizerState::Began);
    }
  } else {
    setState(GestureRecognizerState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  double time = touches.empty() ? event.timestamp : touches.front()->timestamp;
  sample(time);
  // The lifting touches are still tracked, so they are subtracted here; std::min keeps the
  // unsigned result from wrapping. With a minimum of 2, lifting one of three fingers leaves 2 and
  // the pan goes on.
  size_t remaining = numberOfTouches() - std::min(numberOfTouches(), touches.size());
  if (remaining >= minimumNumberOfTouches && remaining > 0) return;
  finishContinuous(GestureRecognizerState::Ended);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
  finishContinuous(GestureRecognizerState::Cancelled);
}

void PanGestureRecognizer::reset() {
  samples_.clear();
  origin_ = downPoint_ = {};
}

core::Point PanGestureRecognizer::translationInView(const View* v) const {
  if (state() == GestureRecognizerState::Possible && !isWaitingToRecognize()) return {};
  core::Point c = centroid();
  return windowVectorToView({c.x - origin_.x, c.y - origin_.y}, v);
}

// Moves the origin so that centroid minus origin equals the given translation. Passing zero after
// each change therefore makes the next reading the movement since then.
void PanGestureRecognizer::setTranslation(core::Point translation, const View* v) {
  core::Point w = viewVectorToWindow(translation, v);
  core::Point c = centroid();
  origin_ = {c.x - w.x, c.y - w.y};
}

// Average speed from the oldest sample within 0.1 of the newest, in points per second. With x = 0,
// 10 and 24 at times 0, 0.05 and 0.12, the first is too old, so the result is (24 - 10) / 0.07 =
// 200.
core::Point PanGestureRecognizer::velocityInView(const View* v) const {
  if (samples_.size() < 2) return {};
  const Sample& last = samples_.back();
  const Sample* first = &samples_.front();
  for (const auto& s : samples_) {
    if (last.time - s.time <= 0.1) {
      first = &s;
      break;
    }
  }
  // If the newest sample is alone in the window, the one before it is used, so a pause before it
  // lowers the speed.
  if (first == &last && samples_.size() >= 2) first = &samples_[samples_.size() - 2];
  double dt = last.time - first->time;
  // Samples with equal times would divide by zero, so they give no velocity.
  if (dt <= 0) return {};
  return windowVectorToView({(last.point.x - first->point.x) / dt, (last.point.y - first->point.y) / dt}, v);
}

// Long press ---------------------------------------------------------------------------------

void LongPressGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
  if (state() != GestureRecognizerState::Possible) return;
  if (int(numberOfTouches()) > numberOfTouchesRequired) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  // Fewer fingers than required is no failure: the timer starts when the last one lands.
  if (int(numberOfTouches()) < numberOfTouchesRequired) return;
  start_ = locationInView(nullptr);
  if (timer_) timer_->invalidate();
  std::weak_ptr<GestureRecognizer> weak = shared_from_this();
  timer_ = core::Timer::scheduled(minimumPressDuration, false, [weak](core::Timer&) {
    auto g = weak.lock();
    // The callback checks again, since the press may have failed or its fingers lifted before the
    // timer fired.
    if (g && g->state() == GestureRecognizerState::Possible && g->numberOfTouches() > 0)
      static_cast<LongPressGestureRecognizer&>(*g).setState(GestureRecognizerState::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
  if (state() == GestureRecognizerState::Possible) {
    // Movement counts against the press only before it begins; afterwards it is reported as
    // Changed.
    if (distance(locationInView(nullptr), start_) > allowableMovement) {
      if (timer_) timer_->invalidate();
      setState(GestureRecognizerState::Failed);
    }
  } else {
    setState(GestureRecognizerState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  // Lifting before the timer fires stops it and fails the press; lifting after the press began
  // ends it.
  if (timer_) timer_->invalidate();
  finishContinuous(GestureRecognizerState::Ended);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
  if (timer_) timer_->invalidate();
  finishContinuous(GestureRecognizerState::Cancelled);
}

void LongPressGestureRecognizer::reset() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

// Swipe --------------------------------------------------------------------------------------

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  if (int(numberOfTouches()) > numberOfTouchesRequired) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  start_ = locationInView(nullptr);
  startTime_ = touches.empty() ? event.timestamp : touches.front()->timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  // Until the required number of fingers is down nothing is measured, and a settled swipe ignores
  // further movement.
  if (state() != GestureRecognizerState::Possible || int(numberOfTouches()) != numberOfTouchesRequired) return;
  double time = touches.empty() ? event.timestamp : touches.front()->timestamp;
  if (time - startTime_ > maximumDuration) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  core::Point p = locationInView(nullptr);
  double dx = p.x - start_.x, dy = p.y - start_.y;
  // along is the distance in the tested direction, and across may not exceed it, which allows up
  // to 45 degrees either way. A move of dx = 60, dy = 20 can only be a swipe to the right,
  // provided that direction is enabled and minimumDistance is at most 60.
  auto hit = [&](uint32_t dir, double along, double across) {
    return (direction & dir) && along >= minimumDistance && std::abs(across) <= along;
  };
  if (hit(SwipeDirectionRight, dx, dy) || hit(SwipeDirectionLeft, -dx, dy) || hit(SwipeDirectionDown, dy, dx) ||
      hit(SwipeDirectionUp, -dy, dx))
    setState(GestureRecognizerState::Ended);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  // The lift-off point gets a last check, so a quick flick that covers the distance only on
  // release can still count.
  touchesMoved(touches, event);
  if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
  setState(GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::reset() { startTime_ = 0; }

// Pinch --------------------------------------------------------------------------------------

double PinchGestureRecognizer::distance() const {
  const auto& ts = trackedTouches();
  if (ts.size() < 2) return 0;
  // The qualifier is needed because this member function hides the free function of the same name.
  return ui::distance(ts[0]->locationInWindow, ts[1]->locationInWindow);
}

void PinchGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  if (numberOfTouches() > 2) {
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
    return;
  }
  if (numberOfTouches() == 2) {
    // The gap between the fingers when the second lands is the reference for the scale; until then
    // it stays 0 and touchesMoved does nothing.
    startDistance_ = lastDistance_ = distance();
    lastTime_ = touches.empty() ? event.timestamp : touches.front()->timestamp;
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  if (numberOfTouches() != 2 || startDistance_ <= 0) return;
  double d = distance();
  double time = touches.empty() ? event.timestamp : touches.front()->timestamp;
  if (state() == GestureRecognizerState::Possible) {
    // The gap must change by at least 8 points before a pinch begins, so slight jitter does not
    // start one.
    if (isWaitingToRecognize() || std::abs(d - startDistance_) < 8) return;
    scale = d / startDistance_;
    lastDistance_ = d;
    lastTime_ = time;
    setState(GestureRecognizerState::Began);
    return;
  }
  if (lastDistance_ <= 0) return;
  double before = scale;
  // Multiplies the current scale by the change since the last move, so a value set from outside is
  // carried on from there. From 1.1, a gap growing from 110 to 121 gives 1.1 * 1.1 = 1.21.
  scale *= d / lastDistance_;
  // Change of scale per second. Two moves with the same time keep the earlier velocity and avoid a
  // division by zero.
  if (time > lastTime_) velocity_ = (scale - before) / (time - lastTime_);
  lastDistance_ = d;
  lastTime_ = time;
  setState(GestureRecognizerState::Changed);
}

void PinchGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
  // Lifting either finger ends the pinch, as one finger has no gap to measure.
  finishContinuous(GestureRecognizerState::Ended);
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
  finishContinuous(GestureRecognizerState::Cancelled);
}

void PinchGestureRecognizer::reset() {
  // A scale of 1 means no change, the right starting value for the next pinch.
  scale = 1;
  startDistance_ = lastDistance_ = 0;
  velocity_ = 0;
}

}  // namespace ui

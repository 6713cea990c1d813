#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/ui/responder.h"

namespace core {
class Timer;
}

namespace ui {

class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

class GestureRecognizer;

// Every operation is optional. Two recognisers may recognise together when either one's
// delegate allows it.
class GestureRecognizerDelegate {
public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                                                   GestureRecognizer&) {
    return false;
  }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
};

// Turns the touches on its view (and the view's descendants) into a gesture. Touches reach
// recognisers before the hit view; a recogniser that recognises cancels the touches in the
// view (cancelsTouchesInView). Discrete gestures go Possible -> Ended (or Failed); continuous
// ones Possible -> Began -> Changed... -> Ended or Cancelled (or Failed). Actions run on every
// state change except to Failed and Possible.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action);
  virtual ~GestureRecognizer();

  void addTarget(Action action);
  void removeAllTargets() { actions_.clear(); }

  GestureRecognizerState state() const { return state_; }
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser in the middle of its gesture cancels (or fails) it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate;
  std::string name;

  // This recogniser recognises only once `other` has failed (or was not part of the touch).
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

  // The centroid of the touches, in `view`'s coordinates (null: the window).
  core::Point locationInView(const View* view) const;
  size_t numberOfTouches() const { return touches_.size(); }
  core::Point locationOfTouch(size_t index, const View* view) const;

  // Subclass hooks; each receives the touches of one phase.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  // Back to Possible after a gesture; subclasses clear their own state.
  virtual void reset() {}
  // Discrete gestures report one Ended; continuous ones report Began, Changed and Ended.
  virtual bool isDiscrete() const { return false; }

  // For the touch dispatcher.
  void attachToView(View* view);
  const TouchSet& trackedTouches() const { return touches_; }

protected:
  // The state machine: moving out of Possible asks the delegate, waits for required
  // failures and for non-simultaneous rivals; the dispatcher decides what happens.
  void setState(GestureRecognizerState state);
  // A continuous gesture that never began fails; one that began goes to `ending`.
  void finishContinuous(GestureRecognizerState ending);
  // Asked to recognise, but a recogniser it requires to fail has not yet failed.
  bool isWaitingToRecognize() const { return pending_.has_value(); }

private:
  friend struct GestureDispatch;
  void fireActions();

  View* view_ = nullptr;  // cleared by the view when it goes
  std::vector<Action> actions_;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  std::optional<GestureRecognizerState> pending_;  // waiting for a required failure
  bool enabled_ = true;
  std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
  TouchSet touches_;
  core::Point lastLocation_;  // of the last touches, for actions after they lifted
};

// One tap (or more): recognised on the last touch-up when no touch moved more than
// `allowableMovement` points (10) from where it came down.
class TapGestureRecognizer : public GestureRecognizer {
public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired = 1;
  int numberOfTouchesRequired = 1;
  double allowableMovement = 10;
  // Taps of a multi-tap gesture must follow each other within this many seconds.
  double maximumTapInterval = 0.35;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;
  bool isDiscrete() const override { return true; }

private:
  std::vector<core::Point> starts_;
  int taps_ = 0;
  int maxTouches_ = 0;
  std::shared_ptr<core::Timer> timer_;
};

// A drag: begins once the centroid has moved `hysteresis` points (10) from where it came
// down. Translation is the centroid's movement since the gesture began (or since the last
// setTranslation); velocity is measured over the last 0.1 s of movement, in points per second.
class PanGestureRecognizer : public GestureRecognizer {
public:
  using GestureRecognizer::GestureRecognizer;
  size_t minimumNumberOfTouches = 1;
  size_t maximumNumberOfTouches = 100;
  double hysteresis = 10;

  core::Point translationInView(const View* view) const;
  void setTranslation(core::Point translation, const View* view);
  core::Point velocityInView(const View* view) const;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

private:
  void sample(double time);
  core::Point centroid() const;  // window coordinates
  core::Point downPoint_;        // where the touches came down (window)
  core::Point origin_;           // translation zero (window)
  struct Sample {
    double time;
    core::Point point;
  };
  std::vector<Sample> samples_;
};

// A touch held still for `minimumPressDuration` seconds (0.5 by default) without moving more
// than `allowableMovement` points (10). Begins when the time is up, changes while the finger
// moves, ends on touch-up.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
  using GestureRecognizer::GestureRecognizer;
  double minimumPressDuration = 0.5;
  double allowableMovement = 10;
  int numberOfTapsRequired = 0;
  int numberOfTouchesRequired = 1;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

private:
  core::Point start_;
  std::shared_ptr<core::Timer> timer_;
};

enum SwipeGestureRecognizerDirection : uint32_t {
  SwipeDirectionRight = 1 << 0,
  SwipeDirectionLeft = 1 << 1,
  SwipeDirectionUp = 1 << 2,
  SwipeDirectionDown = 1 << 3,
};

// A quick stroke: recognised once the touch has travelled `minimumDistance` points (50) in an
// allowed direction within `maximumDuration` seconds (0.5), staying within 45 degrees of it.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
  using GestureRecognizer::GestureRecognizer;
  uint32_t direction = SwipeDirectionRight;
  int numberOfTouchesRequired = 1;
  double minimumDistance = 50;
  double maximumDuration = 0.5;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;
  bool isDiscrete() const override { return true; }

private:
  core::Point start_;
  double startTime_ = 0;
};

// Two fingers: scale is the distance between them over the distance when they came down
// (or since the last scale reset); begins once that distance has changed by 8 points.
class PinchGestureRecognizer : public GestureRecognizer {
public:
  using GestureRecognizer::GestureRecognizer;
  double scale = 1;
  double velocity() const { return velocity_; }  // scale per second

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;
  void reset() override;

private:
  double distance() const;
  double startDistance_ = 0;
  double lastDistance_ = 0, lastTime_ = 0, velocity_ = 0;
};

}  // namespace ui

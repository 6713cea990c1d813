#pragma once

#include <functional>
#include <memory>

namespace core {
class Timer;
}

namespace ui {

// A timer in step with the screen: once added to the main run loop it calls its action every
// frame (60 a second of clock time) until invalidated; the run loop keeps a running link alive.
// It runs in every run-loop mode, so it keeps firing while a finger is down or a scroll view
// tracks. Main thread only.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
  using Action = std::function<void(DisplayLink&)>;
  static constexpr double kFramesPerSecond = 60;

  static std::shared_ptr<DisplayLink> displayLinkWithTarget(Action action);
  ~DisplayLink();

  // Starts the frames; a second call, or one after invalidate(), does nothing.
  void addToMainRunLoop();
  // Stops the frames for good and drops the action (and what it holds).
  void invalidate();
  bool isValid() const { return valid_; }

  bool isPaused() const { return paused_; }
  void setPaused(bool paused);

  double duration() const { return 1 / kFramesPerSecond; }  // between two frames, in seconds
  double timestamp() const { return timestamp_; }           // clock time of the last frame; 0 before any

  explicit DisplayLink(Action action) : action_(std::move(action)) {}

private:
  void startTimer();
  void stopTimer();
  void frame();

  Action action_;
  std::shared_ptr<core::Timer> timer_;
  bool added_ = false;
  bool paused_ = false;
  bool valid_ = true;
  double timestamp_ = 0;
};

}  // namespace ui

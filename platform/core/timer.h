#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace core {

// A timer on the main run loop. A repeating timer fires every `interval` seconds of clock
// time (at least 0.1 ms) until invalidated; the block gets the timer so it can stop itself.
// The run loop keeps a scheduled timer alive until it is invalidated (or, if not repeating,
// has fired).
class Timer : public std::enable_shared_from_this<Timer> {
public:
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::function<void(Timer&)> block);

  void invalidate();  // safe from any thread, also from inside the block
  bool isValid() const;
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }
  void fire();  // runs the block now; a non-repeating timer is then invalidated

  Timer(double interval, bool repeats, std::function<void(Timer&)> block);

private:
  void scheduleAt(double deadline);
  double interval_ = 0;
  bool repeats_ = false;
  std::function<void(Timer&)> block_;
  std::atomic<bool> valid_{true};
};

}  // namespace core

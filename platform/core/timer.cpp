/*
 * Runs a block once or repeatedly at clock deadlines by posting a closure to the scheduler. Each
 * run of a repeating timer posts the next one, and the closure's shared pointer keeps the timer
 * alive between runs. Invalidation removes nothing from the scheduler; the pending closure finds
 * the flag cleared and returns.
 */
#include "platform/core/timer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/scheduler_internal.h"

namespace core {

namespace {
constexpr double kMinimumInterval = 0.0001;
}

// A non-finite or too small interval becomes the minimum, so the division by interval_ in
// scheduleAt has a positive divisor.
Timer::Timer(double interval, bool repeats, std::function<void(Timer&)> block)
    : interval_(std::max(kMinimumInterval, std::isfinite(interval) ? interval : kMinimumInterval)),
      repeats_(repeats),
      block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void(Timer&)> block) {
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(block));
  timer->scheduleAt(Clock::current().now() + timer->interval_);
  return timer;
}

void Timer::scheduleAt(double deadline) {
  auto self = shared_from_this();  // the run loop keeps a scheduled timer alive
  detail::Scheduler::shared().postAt(deadline, [self, deadline] {
    if (!self->isValid()) return;
    if (self->block_) self->block_(*self);
    if (!self->repeats_) {
      self->invalidate();
      return;
    }
    // The block may have invalidated the timer, so the flag is read again before reposting.
    if (!self->isValid()) return;
    // Keep the original cadence; on a late real clock skip the beats already missed.
    double next = deadline + self->interval_;
    double now = Clock::current().now();
    // With deadline 10, interval 1 and now 12.5, the next beat is 10 + (2 + 1) = 13. A virtual
    // clock runs every beat instead.
    if (next <= now && !Clock::current().isVirtual())
      next = deadline + self->interval_ * (std::floor((now - deadline) / self->interval_) + 1);
    self->scheduleAt(next);
  });
}

void Timer::invalidate() { valid_.store(false); }
bool Timer::isValid() const { return valid_.load(); }

void Timer::fire() {
  if (!isValid()) return;
  if (block_) block_(*this);
  if (!repeats_) invalidate();
}

}  // namespace core

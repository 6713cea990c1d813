/*
 * Works out item time on demand, as the anchored time plus the clock seconds since then times the
 * rate: anchored at 0.5 s with rate 2, it reads 0.9 s after 0.2 s.
 */
#include "platform/media/player_timebase.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"

namespace media {

double PlayerTimebase::secondsLocked() const {
  double t = anchorItem_;
  if (rate_ != 0.0f) t += (core::Clock::current().now() - anchorClock_) * rate_;
  return std::clamp(t, 0.0, end_);
}

double PlayerTimebase::itemSeconds() const {
  std::lock_guard lock(mutex_);
  return secondsLocked();
}

float PlayerTimebase::rate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

double PlayerTimebase::end() const {
  std::lock_guard lock(mutex_);
  return end_;
}

void PlayerTimebase::setEnd(double endSeconds) {
  std::lock_guard lock(mutex_);
  anchorItem_ = secondsLocked();
  anchorClock_ = core::Clock::current().now();
  end_ = std::isfinite(endSeconds) && endSeconds > 0 ? endSeconds : 0.0;
  anchorItem_ = std::clamp(anchorItem_, 0.0, end_);
}

void PlayerTimebase::reset(double itemSeconds, float rate) {
  std::lock_guard lock(mutex_);
  // A time that is not finite keeps the current one, which has to be read before the clock anchor
  // and the rate change below.
  anchorItem_ = std::isfinite(itemSeconds) ? std::clamp(itemSeconds, 0.0, end_) : secondsLocked();
  anchorClock_ = core::Clock::current().now();
  rate_ = std::isfinite(rate) ? rate : 0.0f;
}

}  // namespace media

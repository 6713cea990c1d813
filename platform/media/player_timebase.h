#pragma once

#include <mutex>

namespace media {

// Where a player is in its item: item time runs at `rate` on core::Clock from the last anchor
// and stays within [0, end]. Read from any thread (the preview worker and the sound thread
// follow it); changed on the main thread.
class PlayerTimebase {
public:
  double itemSeconds() const;
  float rate() const;
  double end() const;
  void setEnd(double endSeconds);
  // Re-anchors at `itemSeconds` (clamped) now, running at `rate`.
  void reset(double itemSeconds, float rate);
  void setRate(float rate) { reset(itemSeconds(), rate); }

private:
  double secondsLocked() const;
  mutable std::mutex mutex_;
  double anchorItem_ = 0.0;
  double anchorClock_ = 0.0;
  double end_ = 0.0;
  float rate_ = 0.0f;
};

}  // namespace media

#pragma once

namespace core {

// The one source of time for run loops, delayed blocks, timers, players and animations.
// The real clock follows std::chrono::steady_clock; the virtual clock stands still until
// advance() is called (tests), so nothing ever needs to sleep.
class Clock {
public:
  static Clock& current();
  static void useVirtual();  // switch to a virtual clock starting at 0; drops pending blocks
  static void useReal();

  bool isVirtual() const;
  double now() const;  // seconds on a monotonic scale

  // Virtual clock only (ignored on the real clock). Must be called on the main thread.
  // Moves time forward by dt, firing every delayed block and timer that falls due on the way
  // in deadline order (ties in scheduling order), including ones scheduled by fired blocks,
  // and drains the main queue after each.
  void advance(double dt);
  // Runs ready main-queue blocks and due delayed blocks until none is left, waiting for the
  // serial and global queues to go quiet as well (they may post back to the main queue).
  void runUntilIdle();

private:
  Clock() = default;
  friend struct ClockAccess;
};

}  // namespace core

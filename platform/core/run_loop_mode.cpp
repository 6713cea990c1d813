#include "platform/core/run_loop_mode.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/core/queue.h"

namespace core {

namespace {
std::atomic<int> trackingDepth{0};
std::mutex heldMutex;
std::vector<std::weak_ptr<Timer>> heldTimers;  // default-mode timers whose beat fell inside a tracking

void hold(Timer& timer) {
  auto self = timer.shared_from_this();
  std::lock_guard lock(heldMutex);
  for (auto& held : heldTimers)
    if (held.lock() == self) return;  // beats missed during one tracking coalesce into one
  heldTimers.push_back(self);
}

void releaseHeldTimers() {
  std::vector<std::weak_ptr<Timer>> held;
  {
    std::lock_guard lock(heldMutex);
    held.swap(heldTimers);
  }
  for (auto& weak : held)
    Queue::main().async([weak] {
      auto timer = weak.lock();
      if (!timer || !timer->isValid()) return;
      if (currentRunLoopMode() == RunLoopMode::Tracking)
        hold(*timer);  // a new tracking began before the beat ran
      else
        timer->fire();
    });
}
}  // namespace

RunLoopMode currentRunLoopMode() { return trackingDepth.load() > 0 ? RunLoopMode::Tracking : RunLoopMode::Default; }

void beginRunLoopTracking() { trackingDepth.fetch_add(1); }

void endRunLoopTracking() {
  int before = trackingDepth.load();
  while (before > 0 && !trackingDepth.compare_exchange_weak(before, before - 1)) {
  }
  if (before == 1) releaseHeldTimers();
}

std::shared_ptr<Timer> scheduledTimerInDefaultMode(double interval, bool repeats, std::function<void(Timer&)> block) {
  // Always a repeating timer underneath, so a one-shot beat held by a tracking can still fire.
  return Timer::scheduled(interval, true, [repeats, block = std::move(block)](Timer& timer) {
    if (currentRunLoopMode() == RunLoopMode::Tracking) {
      hold(timer);
      return;
    }
    if (block) block(timer);
    if (!repeats) timer.invalidate();
  });
}

}  // namespace core

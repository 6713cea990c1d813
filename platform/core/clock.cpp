/*
 * Supplies the time and the block scheduler that depends on it. Blocks wait either in a ready
 * queue or in a map ordered by deadline; advance() and runUntilIdle() take them out and run them
 * on the calling thread. A flag selects whether now() reads the steady clock or a stored number
 * that moves only as advance() and fired deadlines push it. Blocks are run without the scheduler's
 * lock, so they may post further ones.
 */
#include "platform/core/clock.h"

#include <chrono>

#include "platform/core/queue.h"
#include "platform/core/scheduler_internal.h"

namespace core {
namespace detail {
namespace {
// Dynamic initialisation runs on the process's main thread.
const std::thread::id gMainThread = std::this_thread::get_id();
// Zero of the real scale; times are seconds since this point.
const std::chrono::steady_clock::time_point gStart = std::chrono::steady_clock::now();
std::atomic<bool> gVirtual{false};
std::atomic<double> gVirtualNow{0};
}  // namespace

std::thread::id mainThreadId() { return gMainThread; }

double realNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - gStart).count(); }

void setVirtualNow(double t) { gVirtualNow.store(t); }

Scheduler& Scheduler::shared() {
  static Scheduler* s = new Scheduler;  // never destroyed: threads may post during exit
  return *s;
}

void Scheduler::post(Block block) {
  {
    std::lock_guard lock(mutex);
    ready.push_back(std::move(block));
  }
  wake.notify_all();
}

void Scheduler::postAt(double deadline, Block block) {
  {
    std::lock_guard lock(mutex);
    // The sequence number breaks ties, so two blocks due at 5.0 keep separate entries and fire in
    // the order they were posted.
    delayed.emplace(std::make_pair(deadline, sequence++), std::move(block));
  }
  wake.notify_all();
}

// Locks anew for each block, so blocks posted by a running one are picked up in the same call, up
// to the limit.
bool Scheduler::drainReady(size_t limit) {
  bool ran = false;
  for (size_t n = 0; n < limit; ++n) {
    Block block;
    {
      std::lock_guard lock(mutex);
      if (ready.empty()) break;
      block = std::move(ready.front());
      ready.pop_front();
    }
    ran = true;
    if (block) block();
  }
  return ran;
}

bool Scheduler::fireNextDue(double upTo) {
  Block block;
  {
    std::lock_guard lock(mutex);
    if (delayed.empty() || delayed.begin()->first.first > upTo) return false;
    auto node = delayed.extract(delayed.begin());
    // Virtual time moves to the deadline before the block runs, so the block sees its own due
    // time. An overdue block does not turn time back.
    if (gVirtual.load() && node.key().first > gVirtualNow.load()) gVirtualNow.store(node.key().first);
    block = std::move(node.mapped());
  }
  if (block) block();
  return true;
}

void Scheduler::clear() {
  std::deque<Block> oldReady;
  std::map<std::pair<double, uint64_t>, Block> oldDelayed;
  {
    std::lock_guard lock(mutex);
    oldReady.swap(ready);
    oldDelayed.swap(delayed);
  }
  // Destroyed outside the lock: a captured object's destructor may post again.
}

void Scheduler::backgroundFinished() {
  // fetch_sub() returns the previous count, so 1 means the last task ended. Taking the mutex for a
  // moment keeps the wake-up from falling between a waiter's check and its sleep, where it would
  // be lost.
  if (backgroundPending.fetch_sub(1) == 1) {
    { std::lock_guard lock(mutex); }
    wake.notify_all();
  }
}

}  // namespace detail

struct ClockAccess {
  static Clock& instance() {
    static Clock clock;
    return clock;
  }
};

Clock& Clock::current() { return ClockAccess::instance(); }

void Clock::useVirtual() {
  // Pending deadlines belong to the old time scale, so they are dropped before the switch.
  detail::clearBackgroundDelays();
  detail::Scheduler::shared().clear();
  detail::gVirtualNow.store(0);
  detail::gVirtual.store(true);
}

void Clock::useReal() {
  detail::clearBackgroundDelays();
  detail::Scheduler::shared().clear();
  detail::gVirtual.store(false);
}

bool Clock::isVirtual() const { return detail::gVirtual.load(); }

double Clock::now() const { return isVirtual() ? detail::gVirtualNow.load() : detail::realNow(); }

void Clock::advance(double dt) {
  if (!isVirtual()) return;
  auto& s = detail::Scheduler::shared();
  // From time 2, advance(3) aims at 5: a block due at 4 runs at 4, and one it schedules for 4.5
  // still fires in this call. A negative step counts as 0.
  double target = now() + (dt > 0 ? dt : 0);
  // Ready blocks go first, since they may schedule delays measured from the time before the move.
  s.drainReady();
  while (s.fireNextDue(target)) s.drainReady();
  if (detail::gVirtualNow.load() < target) detail::gVirtualNow.store(target);
  s.drainReady();
}

void Clock::runUntilIdle() {
  auto& s = detail::Scheduler::shared();
  for (;;) {
    bool ran = s.drainReady();
    while (s.fireNextDue(now())) {
      s.drainReady();
      ran = true;
    }
    if (ran) continue;
    std::unique_lock lock(s.mutex);
    // Checked again under the lock, because another thread may have posted since the drain.
    if (!s.ready.empty()) continue;
    if (s.backgroundPending.load() == 0) {
      // Blocks due later do not hold up the return; one that has fallen due sends the loop round
      // again.
      if (s.delayed.empty() || s.delayed.begin()->first.first > now()) return;
      continue;
    }
    // Background work may post back to the main queue (or sync onto it): wake for either.
    s.wake.wait(lock, [&] { return !s.ready.empty() || s.backgroundPending.load() == 0; });
  }
}

}  // namespace core

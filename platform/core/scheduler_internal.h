#pragma once

// Shared state of the main run loop, the clock and the queues. Not part of the public API.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace core::detail {

using Block = std::function<void()>;

// The main thread's ready queue (FIFO) and delayed blocks keyed by (deadline, sequence), so
// ties fire in scheduling order.
struct Scheduler {
  static Scheduler& shared();

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Block> ready;
  std::map<std::pair<double, uint64_t>, Block> delayed;
  uint64_t sequence = 0;
  bool stopRequested = false;
  int runDepth = 0;
  // Blocks queued or running on serial and global queues (runUntilIdle waits for zero).
  std::atomic<int64_t> backgroundPending{0};

  void post(Block block);
  void postAt(double deadline, Block block);
  bool drainReady(size_t limit = SIZE_MAX);  // true if any block ran
  // Pops the earliest delayed block due at or before upTo. On the virtual clock the clock is
  // moved to its deadline first.
  bool fireNextDue(double upTo);
  void clear();
  void backgroundStarted() { backgroundPending.fetch_add(1); }
  void backgroundFinished();
};

std::thread::id mainThreadId();
double realNow();
void setVirtualNow(double t);

// Delayed blocks for non-main queues on the real clock run from a timer thread.
void postBackgroundAt(double deadline, Block block);
void clearBackgroundDelays();

}  // namespace core::detail

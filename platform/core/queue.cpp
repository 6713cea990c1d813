/*
 * Runs blocks on the main thread, on one worker per serial queue or on a shared pool, and drives
 * the main run loop. Main-queue blocks go through the Scheduler, which RunLoop drains; worker-run
 * blocks are reported to it with backgroundStarted() and backgroundFinished(). A delayed block
 * waits in the Scheduler or on a real-time delay thread and, unless it is meant for the main
 * queue, is then handed to async(). Workers release their mutex while a block runs, so a block may
 * post more work.
 */
#include "platform/core/queue.h"

#include <algorithm>
#include <array>
#include <future>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/scheduler_internal.h"

namespace core {
namespace detail {
namespace {

// Real-clock delays for serial and global queues.
struct DelayThread {
  std::mutex mutex;
  std::condition_variable wake;
  // Ordered by deadline and then by posting order, so blocks due at the same time leave in the
  // order they came.
  std::map<std::pair<double, uint64_t>, Block> entries;
  uint64_t sequence = 0;
  bool started = false;

  static DelayThread& shared() {
    static DelayThread* d = new DelayThread;  // never destroyed; its thread is detached
    return *d;
  }

  void post(double deadline, Block block) {
    std::lock_guard lock(mutex);
    entries.emplace(std::make_pair(deadline, sequence++), std::move(block));
    if (!started) {
      started = true;
      std::thread([this] { loop(); }).detach();
    }
    // The new entry may be due before the one the loop is sleeping for, so the loop has to look
    // again.
    wake.notify_all();
  }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (entries.empty()) {
        wake.wait(lock);
        continue;
      }
      double deadline = entries.begin()->first.first;
      double now = realNow();
      if (deadline > now) {
        wake.wait_for(lock, std::chrono::duration<double>(deadline - now));
        continue;
      }
      // Taken out of the map before unlocking, so a clear() or post() during the call cannot touch
      // the running block.
      auto node = entries.extract(entries.begin());
      lock.unlock();
      if (node.mapped()) node.mapped()();
      // Destroys the block while unlocked: its captures may hold the last reference to a serial
      // queue, whose destructor then runs here.
      node = {};
      lock.lock();
    }
  }

  void clear() {
    // Declared outside the lock's scope, so the dropped blocks and their captures are destroyed
    // after the mutex is released.
    std::map<std::pair<double, uint64_t>, Block> old;
    {
      std::lock_guard lock(mutex);
      old.swap(entries);
    }
  }
};

}  // namespace

void postBackgroundAt(double deadline, Block block) { DelayThread::shared().post(deadline, std::move(block)); }
void clearBackgroundDelays() { DelayThread::shared().clear(); }

}  // namespace detail

namespace {

using detail::Block;
using detail::Scheduler;

class MainQueue final : public Queue {
public:
  void async(std::function<void()> block) override { Scheduler::shared().post(std::move(block)); }
  void sync(std::function<void()> block) override {
    // Waiting on the main thread would block the very thread that has to run the block.
    if (Queue::isMain()) {
      block();
      return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    // The references stay valid because this frame waits for the promise. The caller stays blocked
    // until the main thread drains its queue.
    Scheduler::shared().post([&] {
      block();
      done.set_value();
    });
    future.wait();
  }
  const std::string& label() const override { return label_; }

private:
  std::string label_ = "main";
};

// Runs blocks one at a time in posting order on a worker thread that the first async() starts. The
// queue object and the worker share State, so the worker can finish the remaining blocks after the
// queue is gone.
class SerialQueue final : public Queue, public std::enable_shared_from_this<SerialQueue> {
public:
  explicit SerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {}

  ~SerialQueue() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->closing = true;
    }
    state_->wake.notify_all();
    // The worker finishes what is queued on its own; waiting here could deadlock with a
    // queued block that waits for the thread releasing the queue.
    if (thread_.joinable()) thread_.detach();
  }

  void async(std::function<void()> block) override {
    // Counted before the block is queued, so the worker cannot report it finished first.
    Scheduler::shared().backgroundStarted();
    {
      std::lock_guard lock(state_->mutex);
      state_->blocks.push_back(std::move(block));
      if (!thread_.joinable()) {
        auto state = state_;
        // Captures the state and not the queue, because the worker may outlive this object.
        thread_ = std::thread([state] { run(state); });
        workerId_.store(thread_.get_id());
      }
    }
    state_->wake.notify_all();
  }

  void sync(std::function<void()> block) override {
    // On the worker itself, queueing and waiting would deadlock, so a nested sync() runs at once,
    // ahead of the blocks already queued.
    if (workerId_.load() == std::this_thread::get_id()) {
      block();
      return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    async([&] {
      block();
      done.set_value();
    });
    future.wait();
  }

  const std::string& label() const override { return label_; }

private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Block> blocks;
    bool closing = false;
  };

  static void run(std::shared_ptr<State> state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
      state->wake.wait(lock, [&] { return !state->blocks.empty() || state->closing; });
      if (state->blocks.empty()) return;  // closing, and everything queued has run
      Block block = std::move(state->blocks.front());
      state->blocks.pop_front();
      lock.unlock();
      if (block) block();
      // Releases the captures before the block is reported finished and before the mutex is taken
      // again.
      block = nullptr;
      Scheduler::shared().backgroundFinished();
      lock.lock();
    }
  }

  std::string label_;
  std::shared_ptr<State> state_;
  std::thread thread_;
  std::atomic<std::thread::id> workerId_{};
};

// One pool of worker threads behind the four global queues; higher priorities go first.
class Pool {
public:
  static Pool& shared() {
    static Pool* p = new Pool;  // never destroyed; workers are detached
    return *p;
  }

  void post(int priority, Block block) {
    Scheduler::shared().backgroundStarted();
    {
      std::lock_guard lock(mutex_);
      queues_[priority].push_back(std::move(block));
      // A thread is added only when no worker is counted idle and the cap is not reached;
      // otherwise the block waits in its deque.
      if (idle_ == 0 && workers_ < maxWorkers_) {
        ++workers_;
        std::thread([this] { work(); }).detach();
      }
    }
    wake_.notify_one();
  }

private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return std::any_of(queues_.begin(), queues_.end(), [](auto& q) { return !q.empty(); }); });
      --idle_;
      // The index is the priority, so with work in deques 1 and 3 the block from 1 goes next.
      // Blocks in 3 wait as long as earlier deques keep filling.
      auto& q = *std::find_if(queues_.begin(), queues_.end(), [](auto& q) { return !q.empty(); });
      Block block = std::move(q.front());
      q.pop_front();
      lock.unlock();
      if (block) block();
      block = nullptr;
      Scheduler::shared().backgroundFinished();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::deque<Block>, 4> queues_;
  int workers_ = 0;
  int idle_ = 0;
  // hardware_concurrency() may return 0 when the count is unknown. The floor gives 4 workers for 0
  // or 2 cores, while 16 cores give 16.
  int maxWorkers_ = int(std::max(4u, std::thread::hardware_concurrency()));
};

class GlobalQueue final : public Queue {
public:
  GlobalQueue(int priority, std::string label) : priority_(priority), label_(std::move(label)) {}
  void async(std::function<void()> block) override { Pool::shared().post(priority_, std::move(block)); }
  void sync(std::function<void()> block) override {
    // Running it on the caller is equivalent for a concurrent queue, and cannot deadlock.
    block();
  }
  const std::string& label() const override { return label_; }

private:
  int priority_;
  std::string label_;
};

}  // namespace

Queue& Queue::main() {
  static MainQueue* q = new MainQueue;
  return *q;
}

std::shared_ptr<Queue> Queue::serial(std::string label) { return std::make_shared<SerialQueue>(std::move(label)); }

Queue& Queue::global(Priority p) {
  static GlobalQueue* queues[4] = {new GlobalQueue(0, "global.high"), new GlobalQueue(1, "global.default"),
                                   new GlobalQueue(2, "global.low"), new GlobalQueue(3, "global.background")};
  // Out-of-range priorities fall to the nearest end instead of indexing past the array.
  return *queues[std::clamp(int(p), 0, 3)];
}

bool Queue::isMain() { return std::this_thread::get_id() == detail::mainThreadId(); }

// Fixes the deadline on the current clock at the time of the call; a negative delay counts as 0.
// For queues other than main, the deadline is when the block is handed to async(), so it may still
// wait behind earlier work.
void Queue::asyncAfter(double delaySeconds, std::function<void()> block) {
  Clock& clock = Clock::current();
  double deadline = clock.now() + std::max(0.0, delaySeconds);
  if (this == &Queue::main()) {
    Scheduler::shared().postAt(deadline, std::move(block));
    return;
  }
  // Keep a serial queue alive until its delayed block has been handed over.
  std::shared_ptr<Queue> keep;
  if (auto* serial = dynamic_cast<SerialQueue*>(this)) keep = serial->shared_from_this();
  Queue* self = this;
  auto hand = [self, keep, block = std::move(block)]() mutable { self->async(std::move(block)); };
  // Virtual time moves only when advanced, so the delay thread, which sleeps in real time, cannot
  // serve it.
  if (clock.isVirtual())
    Scheduler::shared().postAt(deadline, std::move(hand));
  else
    detail::postBackgroundAt(deadline, std::move(hand));
}

struct RunLoopAccess {
  static RunLoop& instance() {
    static RunLoop loop;
    return loop;
  }
};

RunLoop& RunLoop::main() { return RunLoopAccess::instance(); }

// Makes one pass without waiting and tells whether anything ran. The ready count is taken before
// the first block runs, so blocks posted meanwhile are not part of it. The clock is also read
// once, and each fired delay is followed by a drain of the work it made ready.
bool RunLoop::runOnce() {
  auto& s = Scheduler::shared();
  size_t pending;
  {
    std::lock_guard lock(s.mutex);
    pending = s.ready.size();
  }
  bool ran = s.drainReady(pending);
  double now = Clock::current().now();
  while (s.fireNextDue(now)) {
    ran = true;
    s.drainReady();
  }
  return ran;
}

void RunLoop::run() {
  auto& s = Scheduler::shared();
  {
    std::lock_guard lock(s.mutex);
    // Drops a stop() requested before this call; only one made from here on ends the loop.
    s.stopRequested = false;
  }
  for (;;) {
    runOnce();
    std::unique_lock lock(s.mutex);
    if (s.stopRequested) {
      s.stopRequested = false;
      return;
    }
    // Work may have arrived between the end of runOnce() and taking the lock, and its wakeup would
    // already be past.
    if (!s.ready.empty()) continue;
    Clock& clock = Clock::current();
    if (!clock.isVirtual() && !s.delayed.empty()) {
      double wait = s.delayed.begin()->first.first - clock.now();
      if (wait <= 0) continue;
      // An early wakeup does no harm, since the loop reads the queues and the clock again.
      s.wake.wait_for(lock, std::chrono::duration<double>(wait));
    } else {
      // On the virtual clock time only moves through advance(); wait for posted work.
      s.wake.wait(lock, [&] { return !s.ready.empty() || s.stopRequested; });
    }
  }
}

// Checks done() before each slice and once more at the end, so a limit of 0 still checks once. A
// limit of 0.05 runs at most three slices, about 0.06 seconds on the clock.
bool RunLoop::runUntil(const std::function<bool()>& done, double limitSeconds) {
  constexpr double kSlice = 0.02;
  for (double waited = 0; waited < limitSeconds; waited += kSlice) {
    if (done()) return true;
    runFor(kSlice);
  }
  return done();
}

void RunLoop::runFor(double seconds) {
  Clock& clock = Clock::current();
  if (clock.isVirtual()) {
    clock.advance(seconds);
    return;
  }
  auto& s = Scheduler::shared();
  double end = clock.now() + seconds;
  for (;;) {
    runOnce();
    std::unique_lock lock(s.mutex);
    if (s.stopRequested) {
      s.stopRequested = false;
      return;
    }
    double now = clock.now();
    if (now >= end) return;
    if (!s.ready.empty()) continue;
    double until = end;
    // Sleeps no longer than the earliest delay: with end 10 seconds away and a block due in 3, it
    // wakes after 3.
    if (!s.delayed.empty()) until = std::min(until, s.delayed.begin()->first.first);
    if (until > now) s.wake.wait_for(lock, std::chrono::duration<double>(until - now));
  }
}

void RunLoop::stop() {
  auto& s = Scheduler::shared();
  {
    std::lock_guard lock(s.mutex);
    // Set under the mutex, so a loop that has just checked the flag and is about to wait cannot
    // miss the notification.
    s.stopRequested = true;
  }
  s.wake.notify_all();
}

}  // namespace core

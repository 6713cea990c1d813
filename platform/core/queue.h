#pragma once

#include <functional>
#include <mutex>
#include <memory>
#include <string>

namespace core {

// Dispatch queues. The main queue runs on the main thread through RunLoop::main(), in FIFO
// order. Serial queues run one block at a time on their own thread; releasing the last
// reference lets the queued blocks finish without waiting for them. Global queues are
// concurrent (a shared thread pool); sync on them runs the block on the caller. Delayed blocks
// follow core::Clock: on the virtual clock they fire inside Clock::advance(), also for
// serial and global queues (the block is then handed to its queue).
class Queue {
public:
  enum class Priority { High, Default, Low, Background };

  static Queue& main();
  static std::shared_ptr<Queue> serial(std::string label);
  static Queue& global(Priority p = Priority::Default);
  static bool isMain();  // the current thread is the main thread

  virtual ~Queue() = default;
  virtual void async(std::function<void()> block) = 0;
  // Runs block and waits for it. On the main queue from the main thread, and on a serial
  // queue from its own thread, it runs inline instead of deadlocking.
  virtual void sync(std::function<void()> block) = 0;
  void asyncAfter(double delaySeconds, std::function<void()> block);
  virtual const std::string& label() const = 0;

protected:
  Queue() = default;
};

// The main thread's run loop: it runs the main queue, delayed blocks and timers.
class RunLoop {
public:
  static RunLoop& main();

  void run();                   // until stop()
  void runFor(double seconds);  // on the virtual clock: advance(seconds)
  bool runOnce();               // one pass of ready blocks and due delayed blocks, no waiting; true if any ran
  // Runs until done() holds or limitSeconds have passed (in slices of runFor, so it waits for
  // work rather than spinning); answers done(). For callbacks that real I/O posts to the main queue.
  bool runUntil(const std::function<bool()>& done, double limitSeconds);
  void stop();

private:
  RunLoop() = default;
  friend struct RunLoopAccess;
};

// Thin std::once_flag wrapper.
class Once {
public:
  template <class F>
  void operator()(F&& f) {
    std::call_once(flag_, std::forward<F>(f));
  }

private:
  std::once_flag flag_;
};

}  // namespace core

/*
 * Checks the main queue, delayed blocks, timers, run loop modes and the serial and global queues
 * by moving a virtual clock by hand and comparing what ran, and at what time. Blocks append to
 * locals or to the fixture's log, and advance() or runUntilIdle() then makes them run before the
 * expectations are read. Since time moves only when a test asks for it, exact times such as 1.5
 * can be compared without sleeping. One test at the end switches to the real clock to cover run()
 * and stop(), then restores the virtual one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/core/run_loop_mode.h"
#include "platform/core/timer.h"

namespace core {
namespace {

// Gives each test a virtual clock at time 0 with nothing pending. The clock reference is bound at
// construction, before SetUp() runs, so the tests depend on it still naming the current clock
// after useVirtual().
class RunLoopTest : public ::testing::Test {
protected:
  void SetUp() override { Clock::useVirtual(); }
  void TearDown() override { Clock::useVirtual(); }
  Clock& clock = Clock::current();
  std::vector<std::string> log;
  auto note(std::string s) {
    return [this, s] { log.push_back(s + "@" + std::to_string(clock.now())); };
  }
};

TEST_F(RunLoopTest, MainQueueIsFifoFromAnyThread) {
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) Queue::main().async([&, i] { seen.push_back(i); });
  // Blocks 0 to 2 are queued before this thread starts, so the expected order is fixed at 0 to 199
  // although two threads post.
  std::thread other([&] {
    EXPECT_FALSE(Queue::isMain());
    for (int i = 3; i < 200; ++i) Queue::main().async([&, i] { seen.push_back(i); });
  });
  other.join();
  EXPECT_TRUE(seen.empty());  // nothing runs until the loop turns
  clock.runUntilIdle();
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(Queue::isMain());
}

TEST_F(RunLoopTest, DelayedBlocksFireInDeadlineOrderTiesInSchedulingOrder) {
  Queue::main().asyncAfter(2, note("c"));
  Queue::main().asyncAfter(1, note("a1"));
  Queue::main().asyncAfter(1, note("a2"));
  Queue::main().asyncAfter(0.5, note("first"));
  Queue::main().asyncAfter(1, note("a3"));
  clock.advance(0.4);
  EXPECT_TRUE(log.empty());
  clock.advance(0.6);  // exactly reaches 1.0: due blocks at 1.0 fire
  EXPECT_EQ(log, (std::vector<std::string>{"first@0.500000", "a1@1.000000", "a2@1.000000", "a3@1.000000"}));
  clock.advance(5);
  EXPECT_EQ(log.back(), "c@2.000000");
  // 0.4 + 0.6 + 5 = 6: the clock ends at the target of the advance, not at the last deadline it
  // fired, which was 2.
  EXPECT_DOUBLE_EQ(clock.now(), 6);
}

TEST_F(RunLoopTest, BlocksScheduledByFiredBlocksFireWithinTheSameAdvance) {
  Queue::main().asyncAfter(1, [&] {
    note("outer")();
    Queue::main().async(note("ready"));            // runs before the next deadline
    Queue::main().asyncAfter(0.5, note("inner"));  // due at 1.5, inside this advance
    Queue::main().asyncAfter(1.5, note("later"));  // due at 2.5, beyond it
  });
  // Queued before "inner" exists and still ahead of it, because 1.2 is the earlier deadline.
  Queue::main().asyncAfter(1.2, note("other"));
  clock.advance(2);
  EXPECT_EQ(log, (std::vector<std::string>{"outer@1.000000", "ready@1.000000", "other@1.200000", "inner@1.500000"}));
  clock.advance(0.5);
  EXPECT_EQ(log.back(), "later@2.500000");
}

TEST_F(RunLoopTest, ChainOfZeroDelayBlocksDrainsInOneAdvance) {
  int count = 0;
  // The block passes itself on, so it needs a named std::function that it can capture by
  // reference, and that variable must outlive the whole chain.
  std::function<void()> step = [&] {
    if (++count < 100) Queue::main().asyncAfter(0, step);
  };
  Queue::main().asyncAfter(0, step);
  // The first call and the 99 it leads to are due at the current time, so an advance of zero
  // length has to keep looking for due blocks until the hundredth schedules nothing.
  clock.advance(0);
  EXPECT_EQ(count, 100);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOnCadenceUntilInvalidated) {
  std::vector<double> fires;
  auto timer = Timer::scheduled(1, true, [&](Timer& t) {
    fires.push_back(clock.now());
    // Invalidates the timer from inside its own beat at 3. The next advance runs to 12.5, so
    // without this the beats 4 to 12 would be recorded too.
    if (fires.size() == 3) t.invalidate();
  });
  clock.advance(2.5);
  EXPECT_EQ(fires, (std::vector<double>{1, 2}));
  EXPECT_TRUE(timer->isValid());
  clock.advance(10);
  EXPECT_EQ(fires, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, DefaultModeTimerHoldsItsBeatsWhileTracking) {
  std::vector<double> defaultBeats, commonBeats;
  auto held = scheduledTimerInDefaultMode(0.2, true, [&](Timer&) { defaultBeats.push_back(clock.now()); });
  auto always = Timer::scheduled(0.2, true, [&](Timer&) { commonBeats.push_back(clock.now()); });
  int oneShot = 0;
  // The 0.3 beat falls inside the tracking that starts at 0.25, so this one-shot has to be held
  // and fired later. Its handle is dropped, so nothing in the test keeps the timer alive.
  scheduledTimerInDefaultMode(0.3, false, [&](Timer&) { ++oneShot; });
  clock.advance(0.25);
  beginRunLoopTracking();
  beginRunLoopTracking();  // a nested scroll view
  EXPECT_EQ(currentRunLoopMode(), RunLoopMode::Tracking);
  clock.advance(1.0);
  // Only lowers the depth from 2 to 1, so the loop stays in tracking mode and no held timer is
  // released.
  endRunLoopTracking();
  clock.advance(0.01);
  EXPECT_EQ(defaultBeats.size(), 1u);  // still tracking: nothing
  EXPECT_EQ(oneShot, 0);
  endRunLoopTracking();
  // The depth is already 0 here, so this neither makes it negative nor releases the held timers a
  // second time.
  endRunLoopTracking();  // unbalanced ends are ignored
  EXPECT_EQ(currentRunLoopMode(), RunLoopMode::Default);
  clock.runUntilIdle();  // each held timer fires once
  EXPECT_EQ(oneShot, 1);
  ASSERT_EQ(defaultBeats.size(), 2u);
  // The clock stood at 0.25 + 1.0 + 0.01 = 1.26 when tracking ended. The beats missed from 0.4 to
  // 1.2 arrive as this single one.
  EXPECT_NEAR(defaultBeats[1], 1.26, 1e-9);
  clock.advance(0.2);  // then on its own cadence
  ASSERT_EQ(defaultBeats.size(), 3u);
  EXPECT_NEAR(defaultBeats[2], 1.4, 1e-9);
  // Beats at 0.2, 0.4 and so on up to 1.4 make seven by time 1.46.
  EXPECT_EQ(commonBeats.size(), 7u);  // the common timer never paused
  // The one-shot repeats underneath at 0.3 intervals, so another full second shows that it
  // invalidated itself after firing.
  clock.advance(1);
  EXPECT_EQ(oneShot, 1);
  held->invalidate();
  always->invalidate();
}

TEST_F(RunLoopTest, OneShotAndExternallyInvalidatedTimers) {
  int oneShot = 0, cancelled = 0, repeating = 0;
  auto a = Timer::scheduled(0.5, false, [&](Timer&) { ++oneShot; });
  auto b = Timer::scheduled(0.5, false, [&](Timer&) { ++cancelled; });
  auto c = Timer::scheduled(0.25, true, [&](Timer&) { ++repeating; });
  // Shares the 0.5 deadline with the first timer, so only the invalidation can explain why its
  // block does not run.
  b->invalidate();
  clock.advance(1);
  EXPECT_EQ(oneShot, 1);
  EXPECT_FALSE(a->isValid());
  EXPECT_EQ(cancelled, 0);
  // Beats at 0.25, 0.5, 0.75 and 1.0; a beat due exactly at the end of the advance counts.
  EXPECT_EQ(repeating, 4);
  c->invalidate();
  clock.advance(1);
  EXPECT_EQ(repeating, 4);
}

TEST_F(RunLoopTest, TimerKeptAliveByTheLoopWithoutAnOwner) {
  int fired = 0;
  Timer::scheduled(1, false, [&](Timer&) { ++fired; });  // result dropped
  clock.advance(1);
  EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, SerialQueueRunsInOrderAndPostsBackToMain) {
  auto q = Queue::serial("test.serial");
  std::vector<int> order;  // touched only on q, then read on main
  std::vector<int> delivered;
  for (int i = 0; i < 50; ++i)
    q->async([&, i] {
      EXPECT_FALSE(Queue::isMain());
      order.push_back(i);
      // The copy is made on main after the fiftieth push, and posting it orders the two threads,
      // so the vector needs no lock.
      if (i == 49) Queue::main().async([&] { delivered = order; });
    });
  clock.runUntilIdle();  // waits for the serial queue and the block it posts back
  ASSERT_EQ(delivered.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(delivered[i], i);

  int value = 0;
  q->sync([&] {
    q->sync([&] { value = 1; });  // reentrant sync runs inline
  });
  EXPECT_EQ(value, 1);
}

TEST_F(RunLoopTest, BackgroundSyncOntoMainDoesNotDeadlockRunUntilIdle) {
  auto q = Queue::serial("test.sync");
  bool ranOnMain = false;
  // The serial queue's thread waits for main while main waits for that queue, so runUntilIdle()
  // must go on running main blocks during its wait.
  q->async([&] { Queue::main().sync([&] { ranOnMain = Queue::isMain(); }); });
  clock.runUntilIdle();
  EXPECT_TRUE(ranOnMain);
}

TEST_F(RunLoopTest, DelayedBlocksOnOtherQueuesFollowTheVirtualClock) {
  auto q = Queue::serial("test.delayed");
  // Atomic because the two blocks run on different queues and may overlap.
  std::atomic<int> ran{0};
  q->asyncAfter(5, [&] { ++ran; });
  Queue::global().asyncAfter(5, [&] { ++ran; });
  clock.advance(4.9);
  // Waiting for idle must not move the clock on to the pending deadline at 5, so the count stays
  // 0.
  clock.runUntilIdle();
  EXPECT_EQ(ran.load(), 0);
  clock.advance(0.1);
  // The advance only hands the due blocks to their queues; this waits until they have finished
  // there.
  clock.runUntilIdle();
  EXPECT_EQ(ran.load(), 2);
}

TEST_F(RunLoopTest, GlobalQueueRunsEverything) {
  std::atomic<int> sum{0};
  for (int i = 1; i <= 100; ++i) Queue::global(Queue::Priority::Low).async([&, i] { sum += i; });
  clock.runUntilIdle();
  EXPECT_EQ(sum.load(), 5050);
}

TEST_F(RunLoopTest, OnceRunsOnce) {
  Once once;
  std::atomic<int> n{0};
  std::vector<std::thread> threads;
  // The threads share one Once, and std::call_once lets a single caller run its block while the
  // others wait for it to finish.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { once([&] { ++n; }); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(n.load(), 1);
}

TEST_F(RunLoopTest, RunLoopOnVirtualClock) {
  Queue::main().async(note("now"));
  Queue::main().asyncAfter(1, note("later"));
  EXPECT_TRUE(RunLoop::main().runOnce());
  EXPECT_EQ(log.size(), 1u);
  // Only the block due at 1 is left, and runOnce() does not move the clock, so nothing is ready.
  EXPECT_FALSE(RunLoop::main().runOnce());
  RunLoop::main().runFor(1);
  EXPECT_EQ(log.back(), "later@1.000000");
}

TEST_F(RunLoopTest, UseVirtualDropsPendingWork) {
  int ran = 0;
  Queue::main().async([&] { ++ran; });
  Queue::main().asyncAfter(1, [&] { ++ran; });
  // Restarting the virtual clock discards both the ready block and the delayed one, which keeps
  // blocks that captured one test's locals from running in the next.
  Clock::useVirtual();
  clock.advance(2);
  EXPECT_EQ(ran, 0);
  EXPECT_DOUBLE_EQ(clock.now(), 2);
}

// Uses no fixture, so it has to choose the clock itself. Block 1 is posted before the serial queue
// gets its work, which fixes the order 1, 2 even with real threads.
TEST(RunLoopReal, RunReturnsOnStop) {
  Clock::useReal();
  std::vector<int> seen;
  auto q = Queue::serial("test.real");
  Queue::main().async([&] { seen.push_back(1); });
  q->asyncAfter(0, [&] {
    Queue::main().async([&] {
      seen.push_back(2);
      // Called from a block that run() is executing; without it run() would not return.
      RunLoop::main().stop();
    });
  });
  RunLoop::main().run();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_FALSE(Clock::current().isVirtual());
  Clock::useVirtual();
}

}  // namespace
}  // namespace core

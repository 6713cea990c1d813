/*
 * Checks the queue through growth, removal, draining and refill, and the linked list through
 * removal from the middle, the tail and the head, ending with the release of a very long chain.
 */
#include <gtest/gtest.h>

#include "reelforge/effects/queue.h"

namespace reelforge {
namespace {

TEST(Queue, FirstInFirstOutWithPositionsCountedFromTheOldest) {
  Queue<int> q;
  EXPECT_TRUE(q.isEmpty());
  EXPECT_FALSE(q.dequeue());
  EXPECT_FALSE(q.head());
  for (int i = 1; i <= 4; ++i) q.enqueue(i);
  EXPECT_EQ(q.size(), 4);
  EXPECT_EQ(q.valueAt(0), 1);
  EXPECT_EQ(q.valueAt(3), 4);
  EXPECT_FALSE(q.valueAt(4));
  EXPECT_FALSE(q.valueAt(-1));
  EXPECT_EQ(q.dequeue(), 1);
  // The rest of the chain survives taking the head away.
  EXPECT_EQ(q.valueAt(2), 4);
  EXPECT_EQ(q.head(), 2);
  while (q.dequeue()) {
  }
  EXPECT_EQ(q.size(), 0);
  // Draining must leave no stale tail behind, so a value added to the emptied queue has to become
  // both head and position 0.
  q.enqueue(7);
  EXPECT_EQ(q.head(), 7);
  EXPECT_EQ(q.valueAt(0), 7);
}

TEST(LinkedList, RemovingMendsHeadAndTail) {
  LinkedList<int> list;
  for (int i = 0; i < 3; ++i) list.append(i);
  EXPECT_EQ(list.remove(list.nodeAt(1)), 1);
  // With the middle node gone, 0 and 2 must point at each other; the backward link is weak, hence
  // the lock().
  EXPECT_EQ(list.first()->next, list.last());
  EXPECT_EQ(list.last()->previous.lock(), list.first());
  EXPECT_EQ(list.remove(list.last()), 2);
  EXPECT_EQ(list.first(), list.last());
  EXPECT_EQ(list.remove(list.first()), 0);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.last(), nullptr);
}

TEST(LinkedList, ALongChainIsReleasedWithoutRecursion) {
  // A recursive release of this many nodes would overflow the stack.
  auto list = std::make_unique<LinkedList<int>>();
  for (int i = 0; i < 1'000'000; ++i) list->append(i);
  list.reset();
  SUCCEED();
}

}  // namespace
}  // namespace reelforge

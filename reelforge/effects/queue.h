#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "reelforge/effects/linked_list.h"

namespace reelforge {

// First in, first out, over a linked list; the count is kept beside the list.
template <class T>
class Queue {
public:
  bool isEmpty() const { return list_.isEmpty(); }
  void enqueue(T element) {
    ++queueSize_;
    list_.append(std::move(element));
  }
  std::optional<T> dequeue() {
    if (list_.isEmpty()) return std::nullopt;
    --queueSize_;
    return list_.remove(list_.first());
  }
  std::optional<T> valueAt(int64_t index) const {
    auto node = list_.nodeAt(index);
    if (!node) return std::nullopt;
    return node->value;
  }
  std::optional<T> head() const {
    if (list_.isEmpty()) return std::nullopt;
    return list_.first()->value;
  }
  int64_t size() const { return queueSize_; }

private:
  LinkedList<T> list_;
  int64_t queueSize_ = 0;
};

}  // namespace reelforge

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace reelforge {

// A node of a doubly linked list: the next node is owned, the previous one only referenced.
template <class T>
class Node {
public:
  explicit Node(T value) : value(std::move(value)) {}
  // Releases the chain behind this node one node at a time: a recursive release of a long
  // chain would overflow the stack. A node someone else still holds keeps its own chain.
  ~Node() {
    auto following = std::move(next);
    while (following && following.use_count() == 1) following = std::move(following->next);
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  T value;
  std::shared_ptr<Node> next;
  std::weak_ptr<Node> previous;
};

template <class T>
class LinkedList {
public:
  using NodePtr = std::shared_ptr<Node<T>>;

  bool isEmpty() const { return head_ == nullptr; }
  const NodePtr& first() const { return head_; }
  const NodePtr& last() const { return tail_; }

  void append(T value) {
    auto node = std::make_shared<Node<T>>(std::move(value));
    if (tail_) {
      node->previous = tail_;
      tail_->next = node;
    } else {
      head_ = node;
    }
    tail_ = node;
  }

  // Nothing for a negative index or one past the end.
  NodePtr nodeAt(int64_t index) const {
    if (index < 0) return nullptr;
    NodePtr node = head_;
    for (int64_t i = 0; node && i < index; ++i) node = node->next;
    return node;
  }

  void removeAll() {
    head_.reset();
    tail_.reset();
  }

  // Unlinks the node, mends head and tail, clears the node's links and answers its value.
  T remove(NodePtr node) {  // by value: the caller may pass a reference to head or tail
    auto previous = node->previous.lock();
    auto next = node->next;
    if (previous) {
      previous->next = next;
    } else {
      head_ = next;
    }
    if (next) {
      next->previous = previous;
    } else {
      tail_ = previous;
    }
    node->previous.reset();
    node->next.reset();
    return std::move(node->value);
  }

private:
  NodePtr head_;
  NodePtr tail_;
};

}  // namespace reelforge

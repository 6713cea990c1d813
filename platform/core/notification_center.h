#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace core {

struct Notification {
  std::string name;
  const void* object = nullptr;
  Value userInfo;  // a dictionary, or null
};

// Observers are called synchronously on the posting thread, in registration order. An
// observer may add or remove observers (itself included) while a notification is being
// delivered: one removed before its turn is not called; one added is called from the next post.
class NotificationCenter {
public:
  using Token = uint64_t;
  using Block = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // name "" observes every name; object null observes every sender. owner (optional) groups
  // observers for removeObserversFor().
  Token addObserver(std::string name, const void* object, Block block, const void* owner = nullptr);
  void removeObserver(Token token);
  void removeObserversFor(const void* owner);
  void post(std::string name, const void* object = nullptr, Value userInfo = {});
  void post(const Notification& notification);
  size_t observerCount() const;

private:
  struct Entry {
    Token token = 0;
    std::string name;
    const void* object = nullptr;
    const void* owner = nullptr;
    std::shared_ptr<Block> block;
    std::shared_ptr<bool> alive;
  };
  mutable std::recursive_mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace core

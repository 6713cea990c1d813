#pragma once

#include <memory>
#include <mutex>

namespace sonvelle {

// The slot of a process-wide instance: made on first use under a lock, and dropped by tests so
// that the next use makes it again.
template <class T>
class ResettableShared {
public:
  template <class Make>
  std::shared_ptr<T> get(Make&& make) {
    std::lock_guard lock(mutex_);
    if (!instance_) instance_ = make();
    return instance_;
  }
  void set(std::shared_ptr<T> instance) {
    std::lock_guard lock(mutex_);
    instance_ = std::move(instance);
  }
  void reset() { set(nullptr); }

private:
  std::mutex mutex_;
  std::shared_ptr<T> instance_;
};

}  // namespace sonvelle

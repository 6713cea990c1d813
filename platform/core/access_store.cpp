/*
 * Keeps one integer decision in a preferences file and obtains it on demand. A request reads the
 * state under the lock, asks without it, then locks again to store the answer unless a decision
 * has appeared meanwhile. Methods ending in Locked expect the caller to hold mutex_, which also
 * guards the hook and the lazily opened file.
 */
#include "platform/core/access_store.h"

#include "platform/core/paths.h"
#include "platform/core/queue.h"

namespace core {

AccessStore::AccessStore(std::string fileName, int64_t highestStatus)
    : fileName_(std::move(fileName)), highest_(highestStatus) {}

UserDefaults& AccessStore::storeLocked() {
  if (!store_) store_ = std::make_unique<UserDefaults>(Paths::preferences() + "/" + fileName_);
  return *store_;
}

// The range is checked on reading: with a highest status of 3, a stored 7 counts as undecided and
// the next request asks again.
int64_t AccessStore::statusLocked() {
  const int64_t value = storeLocked().integerForKey("status");
  return value >= 0 && value <= highest_ ? value : 0;
}

int64_t AccessStore::status() {
  std::lock_guard lock(mutex_);
  return statusLocked();
}

void AccessStore::setStatus(int64_t status) {
  std::lock_guard lock(mutex_);
  storeLocked().setInteger("status", status);
}

void AccessStore::request(std::function<int64_t(std::string_view)> answerFromSetting,
                          std::function<void(int64_t)> handler) {
  Queue::global().async([this, answerFromSetting = std::move(answerFromSetting), handler = std::move(handler)] {
    std::function<int64_t()> hook;
    std::string setting;
    int64_t answer;
    {
      std::lock_guard lock(mutex_);
      answer = statusLocked();
      // Copied under the lock so that the hook can run after it is released, even if setHook()
      // replaces it meanwhile.
      hook = hook_;
      setting = storeLocked().stringForKey("requestAnswer");
    }
    if (answer == 0) {
      const int64_t given = hook ? hook() : answerFromSetting(setting);
      std::lock_guard lock(mutex_);
      // If the status became 2 during the asking, that 2 is reported and the new answer is
      // dropped.
      answer = statusLocked();
      if (answer == 0) {
        answer = given;
        storeLocked().setInteger("status", answer);
      }
    }
    if (handler) handler(answer);
  });
}

void AccessStore::setHook(std::function<int64_t()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void AccessStore::resetForTesting() {
  std::lock_guard lock(mutex_);
  hook_ = nullptr;
  store_.reset();
}

}  // namespace core

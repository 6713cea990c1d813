#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/user_defaults.h"

namespace core {

// A permission the user gives once (photo library, music library, camera): an integer status
// kept in <home>/Library/Preferences/<fileName> under "status", 0 while not decided; what the
// numbers mean is the caller's. A request while undecided takes the test hook's answer when one
// is set, else the text of "requestAnswer" in the same file as the caller reads it, and keeps
// it. The file opens on first use, so the home folder can be chosen before.
class AccessStore {
public:
  AccessStore(std::string fileName, int64_t highestStatus);

  int64_t status();  // a stored value outside 0..highest reads as 0
  void setStatus(int64_t status);
  // Answers on a worker thread with the decided status. The user is asked without the lock, so
  // the status stays readable meanwhile; a decision made by then by another request stands.
  void request(std::function<int64_t(std::string_view requestAnswer)> answerFromSetting,
               std::function<void(int64_t status)> handler);
  // Tests: what the user answers; null restores the setting.
  void setHook(std::function<int64_t()> hook);
  void resetForTesting();  // forgets the hook and the open file

private:
  UserDefaults& storeLocked();
  int64_t statusLocked();

  const std::string fileName_;
  const int64_t highest_;
  std::mutex mutex_;
  std::function<int64_t()> hook_;
  std::unique_ptr<UserDefaults> store_;
};

}  // namespace core

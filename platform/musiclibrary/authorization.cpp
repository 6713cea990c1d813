#include "platform/musiclibrary/authorization.h"

#include <memory>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"

namespace musiclibrary {

namespace {

std::mutex gMutex;
std::function<AuthorizationStatus()> gHook;
std::unique_ptr<core::UserDefaults> gStore;

core::UserDefaults& store() {
  if (!gStore) gStore = std::make_unique<core::UserDefaults>(core::Paths::preferences() + "/music-access.json");
  return *gStore;
}

AuthorizationStatus storedStatus() {
  int64_t v = store().integerForKey("status");
  return v >= 0 && v <= 3 ? static_cast<AuthorizationStatus>(v) : AuthorizationStatus::NotDetermined;
}

AuthorizationStatus settingAnswer() {
  return store().stringForKey("requestAnswer") == "deny" ? AuthorizationStatus::Denied
                                                         : AuthorizationStatus::Authorized;
}

}  // namespace

AuthorizationStatus Authorization::authorizationStatus() {
  std::lock_guard lock(gMutex);
  return storedStatus();
}

void Authorization::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  core::Queue::global().async([handler = std::move(handler)] {
    AuthorizationStatus answer;
    {
      std::lock_guard lock(gMutex);
      answer = storedStatus();
      if (answer == AuthorizationStatus::NotDetermined) {
        answer = gHook ? gHook() : settingAnswer();
        store().setInteger("status", static_cast<int64_t>(answer));
      }
    }
    if (handler) handler(answer);
  });
}

void Authorization::setStatus(AuthorizationStatus status) {
  std::lock_guard lock(gMutex);
  store().setInteger("status", static_cast<int64_t>(status));
}

void Authorization::setRequestHook(std::function<AuthorizationStatus()> hook) {
  std::lock_guard lock(gMutex);
  gHook = std::move(hook);
}

void Authorization::resetForTesting() {
  std::lock_guard lock(gMutex);
  gHook = nullptr;
  gStore.reset();
}

}  // namespace musiclibrary

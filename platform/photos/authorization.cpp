#include "platform/photos/authorization.h"

#include <memory>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"

namespace photos {

namespace {

std::mutex gMutex;
std::function<AuthorizationStatus()> gHook;
std::unique_ptr<core::UserDefaults> gStore;

core::UserDefaults& store() {
  if (!gStore) gStore = std::make_unique<core::UserDefaults>(core::Paths::preferences() + "/photos-access.json");
  return *gStore;
}

AuthorizationStatus storedStatus() {
  int64_t v = store().integerForKey("status");
  return v >= 0 && v <= 4 ? static_cast<AuthorizationStatus>(v) : AuthorizationStatus::NotDetermined;
}

AuthorizationStatus settingAnswer() {
  std::string answer = store().stringForKey("requestAnswer");
  if (answer == "deny") return AuthorizationStatus::Denied;
  if (answer == "limited") return AuthorizationStatus::Limited;
  return AuthorizationStatus::Authorized;
}

AuthorizationStatus legacy(AuthorizationStatus s) {
  return s == AuthorizationStatus::Limited ? AuthorizationStatus::Authorized : s;
}

}  // namespace

AuthorizationStatus Authorization::authorizationStatus() {
  std::lock_guard lock(gMutex);
  return legacy(storedStatus());
}

AuthorizationStatus Authorization::authorizationStatusForAccessLevel(AccessLevel level) {
  std::lock_guard lock(gMutex);
  AuthorizationStatus s = storedStatus();
  return level == AccessLevel::ReadWrite ? s : legacy(s);
}

void Authorization::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  core::Queue::global().async([handler = std::move(handler)] {
    AuthorizationStatus answer;
    std::function<AuthorizationStatus()> hook;
    AuthorizationStatus setting;
    {
      std::lock_guard lock(gMutex);
      answer = storedStatus();
      hook = gHook;
      setting = settingAnswer();
    }
    if (answer == AuthorizationStatus::NotDetermined) {
      // Asked without the lock: the status stays readable (on the main thread) while the user
      // decides.
      AuthorizationStatus given = hook ? hook() : setting;
      std::lock_guard lock(gMutex);
      answer = storedStatus();
      if (answer == AuthorizationStatus::NotDetermined) {
        answer = given;
        store().setInteger("status", static_cast<int64_t>(answer));
      }
    }
    if (handler) handler(legacy(answer));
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

}  // namespace photos

/*
 * Translates between the photo library's status enum and the integers of one shared access store.
 * Status reads and request answers are cast back to the enum, and legacy() then folds Limited into
 * Authorized, except for a ReadWrite query, which gets the stored value.
 */
#include "platform/photos/authorization.h"

#include "platform/core/access_store.h"

namespace photos {

namespace {

// Built on the first call, which C++ makes thread-safe, and shared by every function below.
core::AccessStore& store() {
  static core::AccessStore access("photos-access.json", static_cast<int64_t>(AuthorizationStatus::Limited));
  return access;
}

// The older status reads limited access as authorised.
AuthorizationStatus legacy(AuthorizationStatus s) {
  return s == AuthorizationStatus::Limited ? AuthorizationStatus::Authorized : s;
}

}  // namespace

AuthorizationStatus Authorization::authorizationStatus() {
  return legacy(static_cast<AuthorizationStatus>(store().status()));
}

AuthorizationStatus Authorization::authorizationStatusForAccessLevel(AccessLevel level) {
  auto status = static_cast<AuthorizationStatus>(store().status());
  // With Limited (4) stored, ReadWrite returns 4 and AddOnly returns 3.
  return level == AccessLevel::ReadWrite ? status : legacy(status);
}

void Authorization::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  auto fromSetting = [](std::string_view answer) {
    if (answer == "deny") return static_cast<int64_t>(AuthorizationStatus::Denied);
    if (answer == "limited") return static_cast<int64_t>(AuthorizationStatus::Limited);
    // Any text other than the two exact words above counts as a grant, the empty string included.
    return static_cast<int64_t>(AuthorizationStatus::Authorized);
  };
  store().request(fromSetting, [handler = std::move(handler)](int64_t status) {
    // An empty handler is allowed: the request still goes to the store and only the answer is
    // dropped.
    if (handler) handler(legacy(static_cast<AuthorizationStatus>(status)));
  });
}

void Authorization::setStatus(AuthorizationStatus status) { store().setStatus(static_cast<int64_t>(status)); }

void Authorization::setRequestHook(std::function<AuthorizationStatus()> hook) {
  // An empty hook is passed on as null; wrapped in the lambda below it would look set and throw
  // when called.
  if (!hook) return store().setHook(nullptr);
  store().setHook([hook = std::move(hook)] { return static_cast<int64_t>(hook()); });
}

void Authorization::resetForTesting() { store().resetForTesting(); }

}  // namespace photos

/*
 * Translates between the music library's status enum and the int64_t values of one process-wide
 * core::AccessStore, which does the asking and keeps the answer.
 */
#include "platform/musiclibrary/authorization.h"

#include "platform/core/access_store.h"

namespace musiclibrary {

namespace {

core::AccessStore& store() {
  static core::AccessStore access("music-access.json", static_cast<int64_t>(AuthorizationStatus::Authorized));
  return access;
}

}  // namespace

AuthorizationStatus Authorization::authorizationStatus() { return static_cast<AuthorizationStatus>(store().status()); }

void Authorization::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  auto fromSetting = [](std::string_view answer) {
    // Only the exact text "deny" refuses; any other answer, even an empty one, grants.
    return static_cast<int64_t>(answer == "deny" ? AuthorizationStatus::Denied : AuthorizationStatus::Authorized);
  };
  store().request(fromSetting, [handler = std::move(handler)](int64_t status) {
    if (handler) handler(static_cast<AuthorizationStatus>(status));
  });
}

void Authorization::setStatus(AuthorizationStatus status) { store().setStatus(static_cast<int64_t>(status)); }

void Authorization::setRequestHook(std::function<AuthorizationStatus()> hook) {
  // A null hook must reach the store as null. Wrapped in the lambda below it would look like a set
  // hook, and calling it would throw std::bad_function_call.
  if (!hook) return store().setHook(nullptr);
  store().setHook([hook = std::move(hook)] { return static_cast<int64_t>(hook()); });
}

void Authorization::resetForTesting() { store().resetForTesting(); }

}  // namespace musiclibrary

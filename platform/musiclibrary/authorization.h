#pragma once

#include <functional>

namespace musiclibrary {

enum class AuthorizationStatus : int { NotDetermined = 0, Denied = 1, Restricted = 2, Authorized = 3 };

// Music-library access, kept in <home>/Library/Preferences/music-access.json ("status").
// A request while the status is not determined answers on a worker thread: the test hook when
// set, else the setting "requestAnswer" ("grant" by default, "deny").
class Authorization {
public:
  static AuthorizationStatus authorizationStatus();
  // The handler gets the status on a worker thread; a decided status is answered at once, also
  // on a worker.
  static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

  static void setStatus(AuthorizationStatus status);  // tools and tests
  // Tests: what the user answers; null restores the setting.
  static void setRequestHook(std::function<AuthorizationStatus()> hook);
  static void resetForTesting();
};

}  // namespace musiclibrary

#pragma once

#include <functional>

namespace photos {

enum class AuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };
enum class AccessLevel : int { AddOnly = 1, ReadWrite = 2 };

// Photo-library access, kept in <home>/Library/Preferences/photos-access.json ("status").
// A request while the status is not determined answers on a worker thread: the test hook when
// set, else the setting "requestAnswer" ("grant" by default, "deny", "limited").
class Authorization {
public:
  // The older status: limited access reads as authorised (3).
  static AuthorizationStatus authorizationStatus();
  // Read-write level: limited access reads as 4.
  static AuthorizationStatus authorizationStatusForAccessLevel(AccessLevel level);
  // The handler gets the older status, on a worker thread. An already decided status is
  // answered at once, also on a worker.
  static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

  static void setStatus(AuthorizationStatus status);  // tools and tests
  // Tests: what the user answers; null restores the setting.
  static void setRequestHook(std::function<AuthorizationStatus()> hook);
  static void resetForTesting();
};

}  // namespace photos

#pragma once

#include <functional>

namespace media {

enum class CameraAuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// Camera access, kept in <home>/Library/Preferences/camera-access.json ("status"). A request
// while the status is not determined answers on a worker thread: the test hook when set, else
// the setting "requestAnswer" in the same file ("grant" by default, "deny").
class CameraAuthorization {
public:
  static CameraAuthorizationStatus authorizationStatus();
  // The handler gets whether access is granted, on a worker thread; an already decided status
  // is answered at once, also on a worker, and is never changed by the request.
  static void requestAccess(std::function<void(bool granted)> handler);

  static void setStatus(CameraAuthorizationStatus status);  // tools and tests
  // Tests: what the user answers; null restores the setting.
  static void setRequestHook(std::function<bool()> hook);
  static void resetForTesting();  // forgets the hook and the open file (the home may change)
};

}  // namespace media

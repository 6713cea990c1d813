/*
 * Keeps the process's answer to whether the camera may be used, in a preferences file opened on
 * first use and guarded with the test hook by one mutex. A request runs on a global queue: it
 * reads the status and the setting under the lock, asks without it, then locks again to store the
 * decision.
 */
#include "platform/media/camera_authorization.h"

#include <memory>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/core/user_defaults.h"

namespace media {

namespace {

std::mutex gMutex;
std::function<bool()> gHook;
std::unique_ptr<core::UserDefaults> gStore;

// Call with gMutex held. The path is fixed when the store is created, so a changed home counts
// only after resetForTesting().
core::UserDefaults& store() {
  if (!gStore) gStore = std::make_unique<core::UserDefaults>(core::Paths::preferences() + "/camera-access.json");
  return *gStore;
}

// A stored number outside 0 to 3, such as 9, reads as NotDetermined, so a request asks again.
CameraAuthorizationStatus storedStatus() {
  const int64_t value = store().integerForKey("status");
  return value >= 0 && value <= 3 ? static_cast<CameraAuthorizationStatus>(value)
                                  : CameraAuthorizationStatus::NotDetermined;
}

}  // namespace

CameraAuthorizationStatus CameraAuthorization::authorizationStatus() {
  std::lock_guard lock(gMutex);
  return storedStatus();
}

void CameraAuthorization::requestAccess(std::function<void(bool)> handler) {
  core::Queue::global().async([handler = std::move(handler)] {
    std::function<bool()> hook;
    bool settingGrants = true;
    CameraAuthorizationStatus status;
    {
      std::lock_guard lock(gMutex);
      status = storedStatus();
      hook = gHook;
      settingGrants = store().stringForKey("requestAnswer") != "deny";
    }
    if (status == CameraAuthorizationStatus::NotDetermined) {
      // The user is asked without the lock, so the status stays readable meanwhile.
      const bool granted = hook ? hook() : settingGrants;
      std::lock_guard lock(gMutex);
      // Read again because setStatus() or another request may have decided meanwhile; that
      // decision stands and is what the handler reports.
      status = storedStatus();
      if (status == CameraAuthorizationStatus::NotDetermined) {
        status = granted ? CameraAuthorizationStatus::Authorized : CameraAuthorizationStatus::Denied;
        store().setInteger("status", static_cast<int64_t>(status));
      }
    }
    if (handler) handler(status == CameraAuthorizationStatus::Authorized);
  });
}

void CameraAuthorization::setStatus(CameraAuthorizationStatus status) {
  std::lock_guard lock(gMutex);
  store().setInteger("status", static_cast<int64_t>(status));
}

void CameraAuthorization::setRequestHook(std::function<bool()> hook) {
  std::lock_guard lock(gMutex);
  gHook = std::move(hook);
}

void CameraAuthorization::resetForTesting() {
  std::lock_guard lock(gMutex);
  gHook = nullptr;
  gStore.reset();
}

}  // namespace media

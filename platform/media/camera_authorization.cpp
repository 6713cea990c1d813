#include "platform/media/camera_authorization.h"

#include "platform/core/access_store.h"

namespace media {

namespace {

core::AccessStore& store() {
  static core::AccessStore access("camera-access.json", static_cast<int64_t>(CameraAuthorizationStatus::Authorized));
  return access;
}

}  // namespace

CameraAuthorizationStatus CameraAuthorization::authorizationStatus() {
  return static_cast<CameraAuthorizationStatus>(store().status());
}

void CameraAuthorization::requestAccess(std::function<void(bool)> handler) {
  auto fromSetting = [](std::string_view answer) {
    return static_cast<int64_t>(answer == "deny" ? CameraAuthorizationStatus::Denied
                                                 : CameraAuthorizationStatus::Authorized);
  };
  store().request(fromSetting, [handler = std::move(handler)](int64_t status) {
    if (handler) handler(status == static_cast<int64_t>(CameraAuthorizationStatus::Authorized));
  });
}

void CameraAuthorization::setStatus(CameraAuthorizationStatus status) {
  store().setStatus(static_cast<int64_t>(status));
}

void CameraAuthorization::setRequestHook(std::function<bool()> hook) {
  if (!hook) return store().setHook(nullptr);
  store().setHook([hook = std::move(hook)] {
    return static_cast<int64_t>(hook() ? CameraAuthorizationStatus::Authorized : CameraAuthorizationStatus::Denied);
  });
}

void CameraAuthorization::resetForTesting() { store().resetForTesting(); }

}  // namespace media

/*
 * Reads the photo-library status once and lets it decide between asking the user, failing at once
 * and calling nothing. The callbacks are copied into the request, so they outlive the call, and
 * either may be empty.
 */
#include "app/shell/photo_library_permission.h"

#include "platform/core/queue.h"

namespace sonvelle {

photos::AuthorizationStatus PhotoLibraryPermission::checkLibraryAccess(std::function<void()> completion,
                                                                       std::function<void()> failHandler) {
  using photos::AuthorizationStatus;
  AuthorizationStatus status = photos::Authorization::authorizationStatus();
  if (status == AuthorizationStatus::NotDetermined) {
    photos::Authorization::requestAuthorization([completion, failHandler](AuthorizationStatus answer) {
      // The answer is passed on to the main queue before a callback runs, so both callbacks may
      // touch the interface.
      core::Queue::main().async([answer, completion, failHandler] {
        if (answer == AuthorizationStatus::Authorized && completion) completion();
        if ((answer == AuthorizationStatus::Restricted || answer == AuthorizationStatus::Denied) && failHandler)
          failHandler();
      });
    });
  } else if (status != AuthorizationStatus::Authorized && failHandler) {
    failHandler();
  }
  // Still NotDetermined after a first request: the user's answer comes later, through the
  // callbacks.
  return status;
}

}  // namespace sonvelle

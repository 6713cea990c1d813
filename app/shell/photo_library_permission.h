#pragma once

#include <functional>

#include "platform/photos/authorization.h"

namespace sonvelle {

// Asks for photo-library access when it was never asked; answers the status at the call.
class PhotoLibraryPermission {
public:
  // Not asked yet: asks, then the completion (granted) or the fail handler (restricted or
  // denied) on the main queue. Granted: nothing is called. Otherwise the fail handler at once.
  static photos::AuthorizationStatus checkLibraryAccess(std::function<void()> completion,
                                                        std::function<void()> failHandler);
};

}  // namespace sonvelle

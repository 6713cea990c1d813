#pragma once

#include "platform/photos/change.h"

namespace snapwell {

// The photo manager's view of its owner (the picker screen).
class PhotoManagerDelegate {
public:
  virtual ~PhotoManagerDelegate() = default;
  virtual void userAuthorized(bool authorized) = 0;
  virtual void showEmptyMediaWarning() = 0;
  virtual void photoLibraryChanged(const photos::ChangePtr& change) = 0;
  virtual void hideEmptyMediaWarning() = 0;
  virtual void firstTimeAuthorization() = 0;
  virtual void reloadPhotoCollection(const photos::ChangePtr& change) = 0;
  virtual void userAccessFirstTime() = 0;
  virtual bool shouldShow4kVideo() = 0;
  // Optional: sent on the thread of the authorisation reply, before the hop to the main thread.
  virtual void willStartFetchingAssets() {}
  // Optional: sent at the end of every catalogue build, before the empty check.
  virtual void didEndStartFetchingAssets() {}
};

}  // namespace snapwell

#pragma once

#include <optional>
#include <vector>

#include "platform/core/geometry.h"
#include "snapwell/media.h"

namespace snapwell {

class SnapwellController;

// The picker's client. Every message comes on the main thread. The optional operations answer
// std::nullopt (or false for dismissMediaPicker) when the client does not implement them, and
// the picker then behaves as if they were never sent.
class SnapwellControllerDelegate {
public:
  virtual ~SnapwellControllerDelegate() = default;

  // Once per successful Done: every fetched record (never empty). The picker stays open.
  virtual void mediaPickerDidFinishPickingMediaWithInfo(SnapwellController& picker,
                                                        const std::vector<MediaPtr>& media) = 0;
  // Asked each time the library is (re)loaded with access: the selection limit and photo size.
  virtual long maxSelectedMedia() = 0;
  virtual core::Size selectedImageSize() = 0;

  // Before each new pick; `count` is the number picked so far. NO undoes the pick.
  virtual std::optional<bool> mediaPickerShouldSelectMediaItem(SnapwellController& /*picker*/, long /*count*/) {
    return std::nullopt;
  }
  virtual void mediaPickerWillStartLoading() {}
  virtual void mediaPickerDidEndLoading() {}
  // The cancel button: true when the client closed the picker; false (not implemented) lets the
  // picker dismiss itself.
  virtual bool dismissMediaPicker(SnapwellController& /*picker*/) { return false; }
  // Each time the screen is about to appear; nullopt keeps the button as it is.
  virtual std::optional<bool> shouldHideCancelBtn() { return std::nullopt; }
};

// Analytics listener; every event is optional.
class SnapwellEventTrackerDelegate {
public:
  virtual ~SnapwellEventTrackerDelegate() = default;
  virtual void pickerBackPressed() {}
  virtual void pickerCameraPressed() {}
  virtual void pickerAssetSelected() {}
  virtual void pickerAlbumSelected() {}
  virtual void pickerAlbumChangedBySwipe() {}
  virtual void pickerCameraUsed() {}
  virtual void pickerFrontCameraUsed() {}
  virtual void pickeriCloudMediaUsed() {}
};

}  // namespace snapwell

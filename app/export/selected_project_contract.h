#pragma once

#include <cstdint>

#include "platform/core/geometry.h"

namespace sonvelle {

// What the project preview asks of the home screen that opened it. All required.
class SelectedProjectVCProtocol {
public:
  virtual ~SelectedProjectVCProtocol() = default;
  // At the end of the close that follows a confirmed delete: remove the project from the store
  // and its cell from the grid.
  virtual void actionForDeleteProject() = 0;
  // On Edit, before the preview closes: open the editor on that project.
  virtual void presentNextControllerProjectNumber(int64_t index) = 0;
  // The photo-library "Permission Denied!" alert (the preview itself never asks for it).
  virtual void showSettingAlert() = 0;
  // At the start of every close: where the thumbnail lands, in the preview's coordinates.
  virtual core::Rect getTransitioningImageRect() = 0;
  // At the start of every close: hide the grid cell under the returning thumbnail.
  virtual void actionBeforeFinishTransition() = 0;
  // At the end of a close by the close button or a swipe: show the grid cell again.
  virtual void actionAfterFinishTransition() = 0;
};

}  // namespace sonvelle

#pragma once

#include "reelforge/model/image.h"

namespace sonvelle {

// The home screen's interface to the project store. The store sends only
// projectCreationCompleteWithSuccess, once the new project is at index 0 and active.
class ProjectStateChangeListener {
public:
  virtual ~ProjectStateChangeListener() = default;
  virtual void projectCreatedWithImage(const reelforge::Image& image) = 0;
  virtual void projectCreationCompleteWithSuccess(bool success) = 0;
};

}  // namespace sonvelle

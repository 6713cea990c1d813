#pragma once

#include <memory>

#include "platform/core/geometry.h"
#include "platform/ui/label.h"

namespace sonvelle {

// What the project open and close animators ask of the home screen.
class HomeTransitionHost {
public:
  virtual ~HomeTransitionHost() = default;
  // The image view over the selected cell that shows its thumbnail.
  virtual std::shared_ptr<ui::ImageView> imgViewSelectedProj() = 0;
  // The selected cell's thumbnail frame in the home screen's view.
  virtual core::Rect getSelectedCellFrame() = 0;
  virtual void hideCurrentCell() = 0;
  // Refreshes the selected cell and recomputes its frame.
  virtual void reloadCurrentCell() = 0;
  virtual void resetRequiredThingsForProjectUpdate() = 0;
  virtual void actionBeforeFinishTransition() = 0;
};

}  // namespace sonvelle

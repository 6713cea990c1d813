/*
 * Fits the button's height to its width on the first layout, except on a Pad.
 */
#include "app/services/mrw_feature_button.h"

#include "app/services/frame_accessors.h"
#include "platform/ui/application.h"

namespace sonvelle {

void MRWFeatureButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  if (boolViewAdjusted) return;
  // Set before the resize, so a layout that setSize() causes returns early.
  boolViewAdjusted = true;
  if (ui::Device::current().userInterfaceIdiom() != ui::UserInterfaceIdiom::Pad) adjustButtonRatio();
}

// A width of 300 gives a height of 140.
void MRWFeatureButton::adjustButtonRatio() { setSize(*this, {width(*this), width(*this) * 0.4666666666666667}); }

}  // namespace sonvelle

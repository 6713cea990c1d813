#pragma once

#include "platform/ui/control.h"
#include "platform/ui/button.h"

namespace sonvelle {

// A button that takes a 15:7 shape on phones, once, at its first layout.
class MRWFeatureButton : public ui::Button {
public:
  MRWFeatureButton() = default;
  explicit MRWFeatureButton(const core::Rect& frame) { setFrame(frame); }
  bool boolViewAdjusted = false;
  void layoutSubviews() override;
  // Height := width × 7/15, about the centre.
  void adjustButtonRatio();
};

}  // namespace sonvelle

#pragma once

#include <memory>
#include <optional>

#include "platform/ui/control.h"

namespace ui {

// An on/off switch; a tap flips it and sends value-changed.
class Switch : public Control {
public:
  Switch();
  explicit Switch(const core::Rect& frame);
  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  std::optional<Color> onTintColor;
  std::optional<Color> thumbTintColor;

  void layoutSubviews() override;
  core::Size sizeThatFits(core::Size size) const override;
  void endTracking(const Touch* touch, const Event* event) override;

private:
  bool on_ = false;
  std::shared_ptr<View> knob_;
};

}  // namespace ui

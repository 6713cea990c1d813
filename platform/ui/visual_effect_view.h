#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace ui {

// Blur styles as the platform numbers them.
enum class BlurEffectStyle : int { ExtraLight = 0, Light = 1, Dark = 2, Regular = 4, Prominent = 5 };

// Stands where a blurring effect view would: it does not blur what lies behind it, it lays a
// translucent light or dark fill over it, which keeps text on top readable the same way.
class VisualEffectView : public View {
public:
  explicit VisualEffectView(BlurEffectStyle style = BlurEffectStyle::ExtraLight);
  VisualEffectView(BlurEffectStyle style, const core::Rect& frame);

  BlurEffectStyle style() const { return style_; }
  void setStyle(BlurEffectStyle style);
  // Subviews go here, as on the platform (it is this view's only subview).
  const std::shared_ptr<View>& contentView() const { return content_; }
  void layoutSubviews() override;

  // The fill a style gives.
  static Color fillColor(BlurEffectStyle style);

private:
  BlurEffectStyle style_;
  std::shared_ptr<View> content_;
};

}  // namespace ui

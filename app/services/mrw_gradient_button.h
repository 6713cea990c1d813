#pragma once

#include <memory>

#include "platform/ui/control.h"
#include "platform/ui/button.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace sonvelle {

// Gradient-filled button and view: they take their colours once; later calls change nothing.
class MRWGradientButton : public ui::Button {
public:
  MRWGradientButton() = default;
  explicit MRWGradientButton(const core::Rect& frame) { setFrame(frame); }
  std::shared_ptr<ui::GradientLayer> gradientLayer;
  // Top to bottom when horizentally is YES, left to right when NO.
  void setGradientColor(const ui::Color& from, const ui::Color& to, bool horizentally);
  void layoutSublayersOfLayer(ui::Layer& layer) override;
};

class MRWGradienView : public ui::View {
public:
  MRWGradienView() = default;
  explicit MRWGradienView(const core::Rect& frame) : ui::View(frame) {}
  std::shared_ptr<ui::GradientLayer> gradientLayer;
  void setGradientColor(const ui::Color& from, const ui::Color& to, bool horizentally);
  void layoutSublayersOfLayer(ui::Layer& layer) override;
};

}  // namespace sonvelle

#pragma once

#include "platform/ui/color.h"
#include "platform/ui/layer.h"

namespace sonvelle {

// Points of a gradient for the designables' rule: vertical flag YES runs left to right;
// NO leaves the points as they are (a fresh layer runs top to bottom).
void applyDesignableGradient(ui::GradientLayer& layer, const ui::Color& from, const ui::Color& to, bool vertical);

// The corner and gradient properties the designable button and view share. Each setter runs
// its follow-up step; the defaults run none.
template <class Base>
class DesignableSurface : public Base {
public:
  using Base::Base;

  double cornerRadius() const { return cornerRadius_; }
  virtual void setCornerRadius(double radius) {
    cornerRadius_ = radius;
    this->layer()->setMasksToBounds(true);
    this->layer()->setCornerRadius(radius);
  }
  ui::Color gradientColorFrom() const { return gradientColorFrom_; }
  virtual void setGradientColorFrom(ui::Color color) {
    gradientColorFrom_ = color;
    updateGradient();
  }
  ui::Color gradientColorTo() const { return gradientColorTo_; }
  virtual void setGradientColorTo(ui::Color color) {
    gradientColorTo_ = color;
    updateGradient();
  }
  bool gradientColorTypeVertical() const { return gradientColorTypeVertical_; }
  virtual void setGradientColorTypeVertical(bool vertical) {
    gradientColorTypeVertical_ = vertical;
    updateGradient();
  }
  virtual void updateGradient() {
    applyDesignableGradient(gradientSurface(), gradientColorFrom_, gradientColorTo_, gradientColorTypeVertical_);
  }

protected:
  // The gradient the colours go to.
  virtual ui::GradientLayer& gradientSurface() const = 0;

private:
  double cornerRadius_ = 0;
  ui::Color gradientColorFrom_ = ui::Color::clearColor();
  ui::Color gradientColorTo_ = ui::Color::clearColor();
  bool gradientColorTypeVertical_ = false;
};

}  // namespace sonvelle

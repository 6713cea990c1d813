#pragma once

#include <memory>

#include "app/services/designable_surface.h"
#include "platform/ui/control.h"
#include "platform/ui/button.h"
#include "platform/ui/layer.h"

namespace sonvelle {

// A button whose look interface files set: corner radius, a two-colour gradient behind its
// content, the image's fitting and dimming while touched.
class MRWDesignableButton : public DesignableSurface<ui::Button> {
public:
  MRWDesignableButton();
  explicit MRWDesignableButton(const core::Rect& frame);

  long imageContentMode() const { return imageContentMode_; }
  virtual void setImageContentMode(long mode);
  bool enableTouchEffect() const { return enableTouchEffect_; }
  virtual void setEnableTouchEffect(bool enable);

  virtual void updateImageContentMode();
  virtual void applyTouchEffect();
  virtual void removeTouchEffect();

  // The gradient drawn behind the button's content, kept to its bounds.
  const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return gradient_; }
  void layoutSubviews() override;

protected:
  ui::GradientLayer& gradientSurface() const override { return *gradient_; }

private:
  void installGradient();
  std::shared_ptr<ui::GradientLayer> gradient_;
  long imageContentMode_ = 0;
  bool enableTouchEffect_ = false;
};

}  // namespace sonvelle

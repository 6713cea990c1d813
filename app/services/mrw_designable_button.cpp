/*
 * Keeps a gradient layer at the bottom of the button's layer stack, sized to the button on each
 * layout pass, and turns stored settings into image fitting and touch dimming. Both constructors
 * install the gradient, which gradientSurface() and layoutSubviews() then dereference without a
 * check. The touch handlers read the flag when they run, not when they are registered.
 */
#include "app/services/mrw_designable_button.h"

#include "platform/ui/label.h"

namespace sonvelle {

MRWDesignableButton::MRWDesignableButton() { installGradient(); }

MRWDesignableButton::MRWDesignableButton(const core::Rect& frame) {
  // Goes first, so the layer exists before a frame change can lead to layoutSubviews().
  installGradient();
  setFrame(frame);
}

void MRWDesignableButton::installGradient() {
  gradient_ = ui::GradientLayer::make();
  gradient_->setFrame(bounds());
  layer()->insertSublayer(gradient_, 0);
}

void MRWDesignableButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  gradient_->setFrame(bounds());
}

void MRWDesignableButton::setImageContentMode(long mode) {
  imageContentMode_ = mode;
  updateImageContentMode();
}

void MRWDesignableButton::setEnableTouchEffect(bool enable) {
  enableTouchEffect_ = enable;
  // Registering again adds nothing; both steps test the flag, so NO stops the dimming.
  addTarget(this, "applyTouchEffect", ui::ControlEventTouchDown,
            [this](ui::Control&, const ui::Event*) { applyTouchEffect(); });
  auto lift = [this](ui::Control&, const ui::Event*) { removeTouchEffect(); };
  addTarget(this, "removeTouchEffect", ui::ControlEventTouchUpInside, lift);
  addTarget(this, "removeTouchEffect", ui::ControlEventTouchUpOutside, lift);
}

void MRWDesignableButton::updateImageContentMode() {
  // Without an image view the mode is only stored; a later call has to apply it.
  if (!imageView()) return;
  switch (imageContentMode_) {
    case 1:
      imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
      break;
    case 2:
      imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
      break;
    // Values other than 1 and 2, the initial 0 included, stretch the image.
    default:
      imageView()->setContentMode(ui::ContentMode::ScaleToFill);
  }
}

void MRWDesignableButton::applyTouchEffect() {
  if (enableTouchEffect_) setAlpha(0.5);
}

void MRWDesignableButton::removeTouchEffect() {
  if (enableTouchEffect_) setAlpha(1.0);
}

}  // namespace sonvelle

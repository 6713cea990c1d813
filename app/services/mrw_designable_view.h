#pragma once

#include "app/services/designable_surface.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace sonvelle {

// A view backed by a gradient layer, with the designable button's corner and gradient
// properties.
class MRWDesignableView : public DesignableSurface<ui::View> {
public:
  MRWDesignableView();
  explicit MRWDesignableView(const core::Rect& frame);
  ui::GradientLayer& gradientLayer() const { return static_cast<ui::GradientLayer&>(*layer()); }

protected:
  ui::GradientLayer& gradientSurface() const override { return gradientLayer(); }
};

}  // namespace sonvelle

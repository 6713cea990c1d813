/*
 * Hands a colour pair to the layer and touches its end points only when the flag is set.
 */
#include "app/services/designable_surface.h"

namespace sonvelle {

void applyDesignableGradient(ui::GradientLayer& layer, const ui::Color& from, const ui::Color& to, bool vertical) {
  layer.setColors({from, to});
  if (vertical) {
    layer.setStartPoint({0, 0.5});
    layer.setEndPoint({1, 0.5});
  }
}

}  // namespace sonvelle

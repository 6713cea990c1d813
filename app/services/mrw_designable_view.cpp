/*
 * Hands the base a gradient layer as backing layer, which the static cast in gradientLayer()
 * relies on.
 */
#include "app/services/mrw_designable_view.h"

namespace sonvelle {

MRWDesignableView::MRWDesignableView() : MRWDesignableView(core::Rect::zero()) {}

MRWDesignableView::MRWDesignableView(const core::Rect& frame)
    : DesignableSurface<ui::View>(ui::GradientLayer::make(), frame) {}

}  // namespace sonvelle

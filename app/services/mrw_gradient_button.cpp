/*
 * Puts one gradient layer behind the content of a button or a view and resizes it whenever the
 * sublayers are laid out. The first setGradientColor() creates it through makeOnce(); until then
 * layout has nothing to size.
 */
#include "app/services/mrw_gradient_button.h"

namespace sonvelle {
namespace {

std::shared_ptr<ui::GradientLayer> makeOnce(ui::View& view, const ui::Color& from, const ui::Color& to,
                                            bool horizentally) {
  auto gradient = ui::GradientLayer::make();
  gradient->setFrame(view.bounds());
  gradient->setColors({from, to});
  // Unit coordinates of the layer: with x fixed at 0.5 the colours change along y, with y fixed at
  // 0.5 along x.
  gradient->setStartPoint(horizentally ? core::Point{0.5, 0} : core::Point{0, 0.5});
  gradient->setEndPoint(horizentally ? core::Point{0.5, 1} : core::Point{1, 0.5});
  // Index 0 puts it beneath the sublayers already there.
  view.layer()->insertSublayer(gradient, 0);
  return gradient;
}

}  // namespace

void MRWGradientButton::setGradientColor(const ui::Color& from, const ui::Color& to, bool horizentally) {
  // A layer assigned to the public field from outside also counts as made, and the colours are
  // then ignored.
  if (!gradientLayer) gradientLayer = makeOnce(*this, from, to, horizentally);
}

void MRWGradientButton::layoutSublayersOfLayer(ui::Layer& layer) {
  ui::Button::layoutSublayersOfLayer(layer);
  if (gradientLayer) gradientLayer->setFrame(bounds());
}

void MRWGradienView::setGradientColor(const ui::Color& from, const ui::Color& to, bool horizentally) {
  if (!gradientLayer) gradientLayer = makeOnce(*this, from, to, horizentally);
}

void MRWGradienView::layoutSublayersOfLayer(ui::Layer& layer) {
  ui::View::layoutSublayersOfLayer(layer);
  if (gradientLayer) gradientLayer->setFrame(bounds());
}

}  // namespace sonvelle

#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"
#include "platform/ui/visual_effect_view.h"

// Effects added to views: fades, bounce, shake, snapshots, shadow, rounding, blur and
// gradient backgrounds. None keeps state of its own.
namespace sonvelle {

void mrw_viewFadeInWithDuration(ui::View& view, double duration, std::function<void()> completion = nullptr);
void mrw_viewFadeOutWithDuration(ui::View& view, double duration, std::function<void()> completion = nullptr);
// Shrinks to 0.75 over t, then springs back (damping 0.45, initial velocity t) over t.
void mrw_bounceViewWithAnimationTime(ui::View& view, double t, std::function<void()> completion = nullptr);
// Animates the layer's "position" sideways; the model position does not move.
void shakeView(ui::View& view);
std::shared_ptr<ui::Image> mrw_snapshotView(ui::View& view);
std::shared_ptr<ui::Image> imageFromCanvas(ui::View& view);
// Takes the view out of its superview and puts it back in front, dropping its constraints.
void clearConstants(ui::View& view);
void mrw_setShadow(ui::View& view);
void mrw_setShadowWithColor(ui::View& view, const ui::Color& color);
void mrw_roundShapeWithCornerRadius(ui::View& view, double radius);
void mrw_addBlurEffectWithStyle(ui::View& view, ui::BlurEffectStyle style);
// Adds a gradient at the back, left to right; earlier gradients stay.
void mrw_setGradientColor(ui::View& view, const ui::Color& from, const ui::Color& to);
// Adds a gradient at the back, top to bottom; earlier gradients stay.
void mrw_setHorizentalGradientColor(ui::View& view, const ui::Color& from, const ui::Color& to);
// Replaces the backmost gradient: top to bottom when vertical, else left to right.
void mrw_setGradientColor(ui::View& view, const std::vector<ui::Color>& colors, bool horizontally);
void mrw_setGradientColor(ui::View& view, const ui::Color& from, const ui::Color& to, bool horizentally);
void mrw_removeGradientLayer(ui::View& view);

}  // namespace sonvelle

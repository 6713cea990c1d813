#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/ui/color.h"
#include "platform/ui/image.h"

// Colours from hexadecimal text, at random, from an image pixel, and luminance tests.
namespace sonvelle {

// Bits 16-23 red, 8-15 green, 0-7 blue; a "0x" prefix is skipped; no digits give black.
ui::Color colorWithHexaValue(std::string_view hex, double alpha);
// Each component (r mod 255 + 1) / 255 for a fresh random r; opaque.
ui::Color randomColor();
// The stored pixel at (x, y) in pixels (rows of the image's pixel width); nullopt for a
// point outside the image.
std::optional<ui::Color> colorWithImage(const std::shared_ptr<ui::Image>& image, int x, int y);
// Black when 0.299 R + 0.587 G + 0.114 B (0..255) is above 186, else white.
ui::Color mrwBinaryInvertColorFromColor(const ui::Color& color);
// Relative luminance by the WCAG 2 definition.
double getLuminanceFromColor(const ui::Color& color);

}  // namespace sonvelle

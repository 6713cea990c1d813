/*
 * Makes colours from hex text, random numbers or an image's pixel, and measures how bright a
 * colour is. Both measures first resolve the colour through components().
 */
#include "app/services/mrw_color.h"

#include <cmath>
#include <mutex>
#include <random>

namespace sonvelle {
namespace {

// A pattern colour has no red, green and blue of its own: it reads as black.
ui::Color components(const ui::Color& color) {
  if (color.isPattern()) return ui::Color(0, 0, 0, 1);
  return color.resolved();
}

// Undoes the sRGB gamma curve, as luminance weights apply to linear light.
double linearised(double component) {
  return component <= 0.03928 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

}  // namespace

ui::Color colorWithHexaValue(std::string_view hex, double alpha) { return ui::Color::fromHex(hex, alpha); }

ui::Color randomColor() {
  // The generator is shared by all callers and changes with every draw, so threads must take
  // turns.
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  // Gives 1/255 to 1, never 0.
  auto component = [&] { return (generator() % 255 + 1) / 255.0; };
  double r = component(), g = component(), b = component();
  return ui::Color(r, g, b, 1);
}

std::optional<ui::Color> colorWithImage(const std::shared_ptr<ui::Image>& image, int x, int y) {
  if (!image || x < 0 || y < 0 || x >= image->pixelWidth() || y >= image->pixelHeight()) return std::nullopt;
  std::vector<uint8_t> bytes = image->rgbaPixels();
  // Four bytes per pixel, row by row: in an image 10 wide, pixel (3, 2) starts at (10 * 2 + 3) * 4
  // = 92.
  size_t offset = (size_t(image->pixelWidth()) * size_t(y) + size_t(x)) * 4;
  if (offset + 3 >= bytes.size()) return std::nullopt;
  return ui::Color(bytes[offset] / 255.0, bytes[offset + 1] / 255.0, bytes[offset + 2] / 255.0,
                   bytes[offset + 3] / 255.0);
}

ui::Color mrwBinaryInvertColorFromColor(const ui::Color& color) {
  ui::Color c = components(color);
  // Runs from 0 to 255: pure yellow scores about 226 and gets black, mid grey 127.5 and gets
  // white.
  double brightness = 0.299 * c.red * 255 + 0.587 * c.green * 255 + 0.114 * c.blue * 255;
  return brightness > 186 ? ui::Color::blackColor() : ui::Color::whiteColor();
}

double getLuminanceFromColor(const ui::Color& color) {
  ui::Color c = components(color);
  return 0.2126 * linearised(c.red) + 0.7152 * linearised(c.green) + 0.0722 * linearised(c.blue);
}

}  // namespace sonvelle

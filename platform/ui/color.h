#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Image;

enum class UserInterfaceStyle { Unspecified = 0, Light = 1, Dark = 2 };

// The interface style that dynamic (named) colours resolve against when drawn.
UserInterfaceStyle currentUserInterfaceStyle();
void setCurrentUserInterfaceStyle(UserInterfaceStyle style);

// An RGBA colour with components in 0..1 (not premultiplied). A colour may carry a dark
// variant (named colours do) and resolves to it while the dark style is current, and it may
// be a pattern colour, which tiles an image instead of filling with one value.
class Color {
public:
  Color() = default;
  Color(double r, double g, double b, double a = 1.0) : red(r), green(g), blue(b), alpha(a) {}

  static Color white(double w, double a = 1.0) { return {w, w, w, a}; }
  static Color clearColor() { return {0, 0, 0, 0}; }
  static Color blackColor() { return {0, 0, 0, 1}; }
  static Color whiteColor() { return {1, 1, 1, 1}; }
  static Color redColor() { return {1, 0, 0, 1}; }
  static Color greenColor() { return {0, 1, 0, 1}; }
  static Color blueColor() { return {0, 0, 1, 1}; }
  static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
  static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static Color orangeColor() { return {1, 0.5, 0, 1}; }
  static Color yellowColor() { return {1, 1, 0, 1}; }
  static Color systemBlueColor() { return {0, 122 / 255.0, 1, 1}; }
  static Color rgb255(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

  // Hexadecimal text: bits 16-23 red, 8-15 green, 0-7 blue; an optional "0x"/"0X" or "#"
  // prefix is skipped; reading stops at the first non-hex character. No digits gives black.
  static Color fromHex(std::string_view text, double alpha = 1.0);
  static Color fromHex(uint32_t rgb, double alpha = 1.0);

  // A named colour from the colour table (light and dark variants); nullopt when missing.
  static std::optional<Color> named(std::string_view name);
  static void registerNamed(std::string name, Color light, std::optional<Color> dark = std::nullopt);
  // Loads a table {"Name": {"light": "RRGGBB" or "RRGGBBAA", "dark": ...}} or {"Name": "RRGGBB"}.
  // Returns false (and keeps what is loaded) on a missing or malformed file.
  static bool loadNamedTable(const std::string& path);
  static void clearNamedTable();

  // A colour that tiles the image (its own size in points) when filling.
  static Color patternImage(std::shared_ptr<Image> image);

  Color withAlpha(double a) const;                 // same colour (and variants), new alpha
  Color resolved(UserInterfaceStyle style) const;  // plain RGBA for that style
  Color resolved() const { return resolved(currentUserInterfaceStyle()); }
  bool isPattern() const { return pattern_ != nullptr; }
  const std::shared_ptr<Image>& pattern() const { return pattern_; }
  bool isClear() const { return !pattern_ && alpha <= 0; }

  double red = 0, green = 0, blue = 0, alpha = 0;

  friend bool operator==(const Color& a, const Color& b);

private:
  std::shared_ptr<Color> dark_;
  std::shared_ptr<Image> pattern_;
};

}  // namespace ui

#pragma once

#include <string>
#include <string_view>

#include "platform/ui/color.h"
#include "platform/core/geometry.h"

typedef struct _cairo cairo_t;

namespace ui {

// The one font family every text is set in, so that a snapshot renders alike on every
// machine (installed by scripts/setup as fonts-dejavu-core).
inline constexpr const char* kSystemFontFamily = "DejaVu Sans";

enum class FontWeight { Regular, Medium, Semibold, Bold };

class Font {
public:
  Font() = default;
  Font(double pointSize, FontWeight weight) : pointSize_(pointSize), weight_(weight) {}

  static Font systemFont(double size) { return Font(size, FontWeight::Regular); }
  static Font systemFont(double size, FontWeight weight) { return Font(size, weight); }
  static Font boldSystemFont(double size) { return Font(size, FontWeight::Bold); }
  // Any named face maps to the pinned family; a name containing "Bold", "Heavy" or "Black"
  // gives the bold face.
  static Font fontWithName(std::string_view name, double size);

  double pointSize() const { return pointSize_; }
  FontWeight weight() const { return weight_; }
  bool isBold() const { return weight_ == FontWeight::Bold || weight_ == FontWeight::Semibold; }
  Font withSize(double size) const { return Font(size, weight_); }
  std::string familyName() const { return kSystemFontFamily; }

  double lineHeight() const;  // ascent + descent of the face at this size
  double ascender() const;
  double descender() const;  // positive

  friend bool operator==(const Font&, const Font&) = default;

private:
  double pointSize_ = 17;
  FontWeight weight_ = FontWeight::Regular;
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };
enum class LineBreakMode {
  WordWrap = 0,
  CharWrap = 1,
  Clip = 2,
  TruncateHead = 3,
  TruncateTail = 4,
  TruncateMiddle = 5
};

struct TextStyle {
  Font font;
  Color color = Color::blackColor();
  TextAlignment alignment = TextAlignment::Natural;
  int numberOfLines = 1;  // 0: as many as needed
  LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
};

// Size the text takes when laid out no wider than maxWidth (0 or less: unbounded).
core::Size measureText(std::string_view text, const TextStyle& style, double maxWidth = 0);
// Draws the text inside rect, vertically centred (like a label), clipped to rect.
void drawText(cairo_t* cr, std::string_view text, const TextStyle& style, const core::Rect& rect);
// Starts reading the system's font configuration in the background (the font map is the calling
// thread's), so that the first text measured on this thread does not wait for it.
void prepareFonts();

}  // namespace ui

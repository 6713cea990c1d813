#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/font.h"
#include "platform/ui/layer.h"

namespace ui {

// A layer that draws one line of text from its top edge: a font by face name and size, an
// alignment inside the bounds and a foreground colour. Text wider than the bounds is clipped.
class TextLayer : public Layer {
public:
  static std::shared_ptr<TextLayer> make() { return std::make_shared<TextLayer>(); }

  const std::string& string() const { return string_; }
  void setString(std::string text);
  // A face name ("OpenSans-Regular"); a face that is not installed draws in the pinned family.
  const std::string& fontName() const { return fontName_; }
  void setFont(std::string_view name);
  double fontSize() const { return fontSize_; }
  void setFontSize(double size);
  TextAlignment alignmentMode() const { return alignment_; }
  void setAlignmentMode(TextAlignment alignment);
  Color foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(Color color);

  // The family the face name selects: "Open Sans" for the "OpenSans-" faces (scripts/setup
  // installs them), else the pinned family.
  std::string fontFamily() const;

protected:
  void drawContents(cairo_t* cr) const override;

private:
  std::string string_;
  std::string fontName_ = "Helvetica";
  double fontSize_ = 36;
  TextAlignment alignment_ = TextAlignment::Natural;
  Color foregroundColor_ = Color::whiteColor();
};

}  // namespace ui

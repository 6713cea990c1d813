/*
 * Draws a string into a layer with Pango on a cairo context. The setters only store a value and
 * mark the display as changed; the drawing step later reads all of them together and builds a new
 * Pango layout each time, so no layout has to be kept in step with the properties.
 */
#include "platform/ui/text_layer.h"

#include <pango/pangocairo.h>

namespace ui {

namespace {

PangoAlignment pangoAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Center:
      return PANGO_ALIGN_CENTER;
    case TextAlignment::Right:
      return PANGO_ALIGN_RIGHT;
    // Natural alignment ends up here and is treated as left.
    default:
      return PANGO_ALIGN_LEFT;
  }
}

// A case-sensitive search anywhere in the name, so "OpenSans-SemiBold" counts as bold while
// "OpenSans-Semibold" does not.
bool isBoldFace(std::string_view name) {
  return name.find("Bold") != std::string_view::npos || name.find("Black") != std::string_view::npos ||
         name.find("Heavy") != std::string_view::npos;
}

}  // namespace

void TextLayer::setString(std::string text) {
  string_ = std::move(text);
  markDisplayChanged();
}

void TextLayer::setFont(std::string_view name) {
  fontName_ = std::string(name);
  markDisplayChanged();
}

void TextLayer::setFontSize(double size) {
  fontSize_ = size;
  markDisplayChanged();
}

void TextLayer::setAlignmentMode(TextAlignment alignment) {
  alignment_ = alignment;
  markDisplayChanged();
}

void TextLayer::setForegroundColor(Color color) {
  foregroundColor_ = color;
  markDisplayChanged();
}

std::string TextLayer::fontFamily() const {
  if (fontName_.starts_with("OpenSans")) return "Open Sans";
  // Only the family falls back. The weight is still read from the face name, so "Helvetica-Bold"
  // draws the system family in bold.
  return kSystemFontFamily;
}

void TextLayer::drawContents(cairo_t* cr) const {
  // The base layer paints first so that the text lies on top of it.
  Layer::drawContents(cr);
  if (string_.empty()) return;
  const core::Rect bounds = presentationBounds();
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, fontFamily().c_str());
  // An absolute size is in device units, not points, and Pango counts in 1/1024 units: a size of
  // 36 is passed as 36864.
  pango_font_description_set_absolute_size(description, fontSize_ * PANGO_SCALE);
  pango_font_description_set_weight(description, isBoldFace(fontName_) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, description);
  // The layout took its own copy of the description, so this one can be freed already.
  pango_font_description_free(description);
  pango_layout_set_text(layout, string_.data(), static_cast<int>(string_.size()));
  // Alignment needs this width; without it there is no box to centre or right-align in.
  pango_layout_set_width(layout, static_cast<int>(bounds.size.width * PANGO_SCALE));
  pango_layout_set_alignment(layout, pangoAlignment(alignment_));
  // Keeps newline characters in the string from starting new paragraphs.
  pango_layout_set_single_paragraph_mode(layout, TRUE);

  const Color color = foregroundColor_.resolved();
  // The save and restore pair confines the clip and colour to this text, so later drawing on the
  // same context is unaffected.
  cairo_save(cr);
  cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
  cairo_clip(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  cairo_move_to(cr, bounds.origin.x, bounds.origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace ui

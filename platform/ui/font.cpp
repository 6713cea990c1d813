/*
 * Measures and draws text with Pango on Cairo. Measuring and drawing build their layout through
 * one helper, so both wrap and shorten text by the same rules. A font reaches Pango as the system
 * family with a size and a weight, and line metrics use that same description. Measuring needs a
 * Cairo context although nothing is painted, so it borrows a 1 x 1 one that is kept once made;
 * drawing uses the caller's context and restores its state.
 */
#include "platform/ui/font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The caller owns the result and must free it.
PangoFontDescription* describe(const Font& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, kSystemFontFamily);
  // An absolute size is not scaled by screen resolution. Pango counts in 1/1024 units, so 17
  // becomes 17408.
  pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
  PangoWeight w = PANGO_WEIGHT_NORMAL;
  switch (font.weight()) {
    case FontWeight::Regular:
      w = PANGO_WEIGHT_NORMAL;
      break;
    case FontWeight::Medium:
      w = PANGO_WEIGHT_MEDIUM;
      break;
    // Semibold shares the bold face.
    case FontWeight::Semibold:
    case FontWeight::Bold:
      w = PANGO_WEIGHT_BOLD;
      break;
  }
  pango_font_description_set_weight(d, w);
  return d;
}

// Unhinted outlines and fractional positions: text measures the same at every scale.
void configureContext(PangoContext* pc) {
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pc, fo);
  cairo_font_options_destroy(fo);
  pango_context_set_round_glyph_positions(pc, FALSE);
}

// The caller must unref the layout. A width of 0 or less means no limit, so nothing wraps or gets
// an ellipsis.
PangoLayout* makeLayout(cairo_t* cr, std::string_view text, const TextStyle& style, double width) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  configureContext(pango_layout_get_context(layout));
  // The font options changed after the layout was made, so it must be told to drop what it derived
  // from the old ones.
  pango_layout_context_changed(layout);
  PangoFontDescription* d = describe(style.font);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  // The byte length is passed because a string_view need not end in a zero.
  pango_layout_set_text(layout, text.data(), int(text.size()));
  if (width > 0) pango_layout_set_width(layout, int(width * PANGO_SCALE));
  switch (style.lineBreakMode) {
    case LineBreakMode::WordWrap:
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      break;
    case LineBreakMode::CharWrap:
      pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
      break;
    default:
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      break;
  }
  if (width > 0) {
    bool truncating = style.lineBreakMode == LineBreakMode::TruncateTail ||
                      style.lineBreakMode == LineBreakMode::TruncateHead ||
                      style.lineBreakMode == LineBreakMode::TruncateMiddle;
    PangoEllipsizeMode e = PANGO_ELLIPSIZE_NONE;
    if (style.lineBreakMode == LineBreakMode::TruncateTail) e = PANGO_ELLIPSIZE_END;
    if (style.lineBreakMode == LineBreakMode::TruncateHead) e = PANGO_ELLIPSIZE_START;
    if (style.lineBreakMode == LineBreakMode::TruncateMiddle) e = PANGO_ELLIPSIZE_MIDDLE;
    if (truncating || style.numberOfLines > 0) {
      pango_layout_set_ellipsize(layout, e);
      // A negative height counts lines.
      pango_layout_set_height(layout, style.numberOfLines > 0 ? -style.numberOfLines : -1000000);
    }
  }
  if (style.numberOfLines == 1 && width <= 0) pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoAlignment a = PANGO_ALIGN_LEFT;
  if (style.alignment == TextAlignment::Center) a = PANGO_ALIGN_CENTER;
  if (style.alignment == TextAlignment::Right) a = PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(layout, a);
  pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
  return layout;
}

// Made on the first call and reused; callers must not destroy it.
cairo_t* scratchContext() {
  static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = cairo_create(s);
  return cr;
}

struct Metrics {
  double ascent = 0, descent = 0;
};
Metrics metricsFor(const Font& font) {
  PangoLayout* layout = pango_cairo_create_layout(scratchContext());
  // The layout owns this context, so it is not released here.
  PangoContext* pc = pango_layout_get_context(layout);
  configureContext(pc);
  PangoFontDescription* d = describe(font);
  PangoFontMetrics* m = pango_context_get_metrics(pc, d, nullptr);
  Metrics out{pango_font_metrics_get_ascent(m) / double(PANGO_SCALE),
              pango_font_metrics_get_descent(m) / double(PANGO_SCALE)};
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
  g_object_unref(layout);
  return out;
}

}  // namespace

Font Font::fontWithName(std::string_view name, double size) {
  bool bold = name.find("Bold") != std::string_view::npos || name.find("Heavy") != std::string_view::npos ||
              name.find("Black") != std::string_view::npos;
  // Tested ahead of bold in the return below, because "SemiBold" also contains "Bold". Matching is
  // case-sensitive.
  bool semi = name.find("Semibold") != std::string_view::npos || name.find("SemiBold") != std::string_view::npos;
  bool medium = name.find("Medium") != std::string_view::npos;
  return Font(size, semi     ? FontWeight::Semibold
                    : bold   ? FontWeight::Bold
                    : medium ? FontWeight::Medium
                             : FontWeight::Regular);
}

double Font::lineHeight() const {
  auto m = metricsFor(*this);
  return m.ascent + m.descent;
}
double Font::ascender() const { return metricsFor(*this).ascent; }
// Positive, measured downwards from the baseline.
double Font::descender() const { return metricsFor(*this).descent; }

core::Size measureText(std::string_view text, const TextStyle& style, double maxWidth) {
  // Pango would give even empty text the height of a line.
  if (text.empty()) return {0, 0};
  PangoLayout* layout = makeLayout(scratchContext(), text, style, maxWidth);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  double w = logical.width / double(PANGO_SCALE), h = logical.height / double(PANGO_SCALE);
  if (maxWidth > 0) w = std::min(w, maxWidth);
  // Rounded up so that a view of this size doesn't cut the text: 17.2 becomes 18.
  return {std::ceil(w), std::ceil(h)};
}

void drawText(cairo_t* cr, std::string_view text, const TextStyle& style, const core::Rect& rect) {
  if (!cr || text.empty() || rect.size.width <= 0 || rect.size.height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(cr);
  PangoLayout* layout = makeLayout(cr, text, style, rect.size.width);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  double h = logical.height / double(PANGO_SCALE);
  // Centres the text vertically: 48 high in 75 starts 13.5 down. Taller text starts above the
  // rectangle and is clipped equally at both ends.
  double y = rect.origin.y + (rect.size.height - h) / 2;
  Color c = style.color.resolved();
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  // x is the left edge for every alignment, as the layout aligns lines within its own width.
  cairo_move_to(cr, rect.origin.x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  // Removes the clip and colour set above.
  cairo_restore(cr);
}

// Makes Pango create its default font map ahead of the first text. Pango owns the map, so the
// result isn't released.
void prepareFonts() { pango_cairo_font_map_get_default(); }

}  // namespace ui

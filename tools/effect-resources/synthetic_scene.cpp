/*
 * Draws one frame of a clip, or the mask for that frame, from just a size and a time. Each call
 * paints a background on its own canvas, sets the source for the person and lets personPath() draw
 * the figure with it. Frame and mask share that routine, so equal arguments give the same outline
 * in both. The source has to be set before the figure is drawn, since personPath() sets none
 * itself.
 */
#include "tools/effect-resources/synthetic_scene.h"

#include <cmath>

#include "tools/effect-resources/cairo_canvas.h"

namespace effectresources {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The person's outline at a time: head, neck, torso, two swinging arms and two legs, sized by
// the shorter side and swaying across the middle.
void personPath(cairo_t* cr, int width, int height, double seconds) {
  const double unit = std::min(width, height);
  // Sways by 14% of the width once every 1.6 s, while the limbs swing twice in that time. At 130
  // pixels wide the centre moves 18.2 pixels either way from 65.
  const double cx = width * 0.5 + width * 0.14 * std::sin(2 * kPi * seconds / 1.6);
  const double top = height * 0.5 - unit * 0.4;
  const double swing = 0.5 * std::sin(2 * kPi * seconds / 0.8);
  cairo_new_path(cr);
  cairo_arc(cr, cx, top + unit * 0.1, unit * 0.08, 0, 2 * kPi);
  cairo_close_path(cr);
  // Torso as a rounded box.
  const double w = unit * 0.22, y0 = top + unit * 0.2, y1 = top + unit * 0.52, r = unit * 0.05;
  // Without a new sub-path, cairo would join the head to the first torso arc with a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx + w / 2 - r, y0 + r, r, -kPi / 2, 0);
  cairo_arc(cr, cx + w / 2 - r, y1 - r, r, 0, kPi / 2);
  cairo_arc(cr, cx - w / 2 + r, y1 - r, r, kPi / 2, kPi);
  cairo_arc(cr, cx - w / 2 + r, y0 + r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
  // The neck overlaps head and torso. All three outlines turn the same way, so the default winding
  // rule fills the overlaps.
  cairo_rectangle(cr, cx - unit * 0.03, top + unit * 0.15, unit * 0.06, unit * 0.08);
  cairo_fill(cr);
  // Limbs as thick strokes.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, unit * 0.06);
  for (int side : {-1, 1}) {
    const double sx = cx + side * (w / 2 - unit * 0.02);
    // Arms hang outwards from the shoulders and swing in opposite directions.
    const double angle = 0.45 + 0.4 * swing * side;
    cairo_move_to(cr, sx, y0 + unit * 0.03);
    cairo_line_to(cr, sx + side * std::sin(angle) * unit * 0.28, y0 + unit * 0.03 + std::cos(angle) * unit * 0.28);
    cairo_stroke(cr);
    cairo_set_line_width(cr, unit * 0.075);
    cairo_move_to(cr, cx + side * w * 0.25, y1 - unit * 0.02);
    cairo_line_to(cr, cx + side * w * 0.3 + side * unit * 0.04 * swing, top + unit * 0.8);
    cairo_stroke(cr);
    // Back to arm width for the second side, as the leg stroke is thicker.
    cairo_set_line_width(cr, unit * 0.06);
  }
}

}  // namespace

std::shared_ptr<media::PixelBuffer> sceneFrame(int width, int height, double seconds) {
  CairoCanvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  // Sky, ground, a sun and a row of trees: structure everywhere for the effects to show against.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.35, 0.6, 0.9);
  // Two stops at 0.65 make a hard horizon instead of a blend.
  cairo_pattern_add_color_stop_rgb(sky, 0.65, 0.75, 0.85, 0.95);
  cairo_pattern_add_color_stop_rgb(sky, 0.65, 0.35, 0.6, 0.3);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.25, 0.45, 0.2);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  cairo_set_source_rgb(cr, 1.0, 0.85, 0.3);
  cairo_arc(cr, width * 0.82, height * 0.16, std::min(width, height) * 0.08, 0, 2 * kPi);
  cairo_fill(cr);
  for (int i = 0; i < 9; ++i) {
    // Tree bases at 0.66 sit just below the horizon at 0.65.
    const double x = width * (i + 0.5) / 9.0, base = height * 0.66, size = std::min(width, height) * 0.07;
    cairo_set_source_rgb(cr, 0.15, 0.35 + 0.04 * (i % 3), 0.15);
    cairo_move_to(cr, x, base - size * 2.2);
    cairo_line_to(cr, x + size, base);
    cairo_line_to(cr, x - size, base);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_pattern_t* clothes = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(clothes, 0.0, 0.95, 0.78, 0.62);
  // Paired stops again give hard bands, for skin, top and trousers. They follow the canvas height,
  // not the figure.
  cairo_pattern_add_color_stop_rgb(clothes, 0.3, 0.95, 0.78, 0.62);
  cairo_pattern_add_color_stop_rgb(clothes, 0.3, 0.85, 0.25, 0.2);
  cairo_pattern_add_color_stop_rgb(clothes, 0.62, 0.85, 0.25, 0.2);
  cairo_pattern_add_color_stop_rgb(clothes, 0.62, 0.2, 0.25, 0.5);
  cairo_set_source(cr, clothes);
  personPath(cr, width, height, seconds);
  cairo_pattern_destroy(clothes);
  return canvas.pixels();
}

std::shared_ptr<media::PixelBuffer> sceneMask(int width, int height, double seconds) {
  CairoCanvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Everything outside the person has to be opaque black, not transparent.
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  personPath(cr, width, height, seconds);
  return canvas.pixels();
}

}  // namespace effectresources

/*
 * Keeps a copy of the caller's levels and draws them as one closed cairo shape, either standing on
 * the bottom edge or mirrored about the middle. updateBuffer replaces the copy and requests a
 * redraw.
 */
#include "app/music/buffer_plot_view.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/image.h"

namespace sonvelle {

void BufferPlotView::updateBuffer(const float* values, size_t count) {
  buffer_.assign(values, values + count);
  setNeedsDisplay();
}

void BufferPlotView::draw(const core::Rect&) {
  cairo_t* cr = ui::currentContext();
  if (!cr || buffer_.empty()) return;
  const double w = bounds().width(), h = bounds().height();
  const double middle = shouldMirror ? h / 2 : h;
  const double reach = shouldMirror ? h / 2 : h;
  const size_t n = buffer_.size();
  // A single value sits at the centre, which also avoids dividing by zero.
  auto xAt = [&](size_t i) { return n > 1 ? w * static_cast<double>(i) / static_cast<double>(n - 1) : w / 2; };
  auto level = [&](size_t i) { return std::clamp(static_cast<double>(buffer_[i]), 0.0, 1.0) * reach; };
  cairo_new_path(cr);
  cairo_move_to(cr, 0, middle);
  for (size_t i = 0; i < n; ++i) cairo_line_to(cr, xAt(i), middle - level(i));
  // Walks back from right to left, so the lower half closes the same outline.
  if (shouldMirror)
    for (size_t i = n; i-- > 0;) cairo_line_to(cr, xAt(i), middle + level(i));
  cairo_line_to(cr, shouldMirror ? 0 : w, middle);
  cairo_close_path(cr);
  ui::setSourceColor(cr, color);
  if (shouldFill)
    cairo_fill(cr);
  else
    cairo_stroke(cr);
}

}  // namespace sonvelle

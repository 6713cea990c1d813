/*
 * Loads the picker's bundled images, redraws pictures upright and tells whether the window has a
 * tall top inset. The redraw works in stored pixels: it derives one scale factor and an output
 * size, then lets Cairo map each stored pixel through the orientation and the scale in a single
 * fill.
 */
#include "snapwell/bundle_image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace snapwell {

namespace {

constexpr double kPi = std::numbers::pi;

bool swapsSides(ui::ImageOrientation o) {
  using enum ui::ImageOrientation;
  return o == Left || o == Right || o == LeftMirrored || o == RightMirrored;
}

// Turns stored pixel coordinates (W x H) into upright ones, in Cairo's downward-y space.
// Returns false for an unknown orientation.
bool applyOrientation(cairo_t* cr, ui::ImageOrientation o, double W, double H) {
  using enum ui::ImageOrientation;
  // Cairo applies the call made last to a point first. For Left, the rotation takes (x, y) to (y,
  // -x) and the translation then moves it down by W to (y, W - x), back inside the picture.
  switch (o) {
    case Up:
      return true;
    case Down:  // (W - x, H - y)
      cairo_translate(cr, W, H);
      cairo_rotate(cr, kPi);
      return true;
    case Left:  // (y, W - x)
      cairo_translate(cr, 0, W);
      cairo_rotate(cr, 3 * kPi / 2);
      return true;
    case Right:  // (H - y, x)
      cairo_translate(cr, H, 0);
      cairo_rotate(cr, kPi / 2);
      return true;
    case UpMirrored:  // (W - x, y)
      cairo_translate(cr, W, 0);
      cairo_scale(cr, -1, 1);
      return true;
    case DownMirrored:  // (x, H - y)
      cairo_translate(cr, 0, H);
      cairo_scale(cr, 1, -1);
      return true;
    case LeftMirrored:  // (y, x)
      cairo_scale(cr, 1, -1);
      cairo_rotate(cr, 3 * kPi / 2);
      return true;
    case RightMirrored:  // (H - y, W - x)
      cairo_translate(cr, H, W);
      cairo_scale(cr, 1, -1);
      cairo_rotate(cr, kPi / 2);
      return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<ui::Image> mrw_imageWithName(std::string_view name) {
  return ui::Image::named(name, core::Paths::bundle() + "/snapwell/images");
}

std::shared_ptr<ui::Image> scaleAndRotate(const ui::Image& image) {
  auto orientation = image.imageOrientation();
  int raw = static_cast<int>(orientation);
  if (raw < 0 || raw > 7) {
    core::log("scaleAndRotate: invalid image orientation {}", raw);
    return nullptr;
  }
  core::Size points = image.size();
  double maxSide = std::max(points.width, points.height);
  double W = image.pixelWidth(), H = image.pixelHeight();
  if (W <= 0 || H <= 0) return nullptr;

  double boundsW = W, boundsH = H;
  // True when the image has more than one pixel per point. 40 x 30 pixels at scale 2 are 20 x 15
  // points, so the longer side shrinks to 20, the other to 15, and s is 0.5.
  if (W > maxSide || H > maxSide) {
    double ratio = W / H;
    if (ratio > 1) {
      boundsW = maxSide;
      boundsH = maxSide / ratio;
    } else {
      boundsW = maxSide * ratio;
      boundsH = maxSide;
    }
  }
  // Taken before the swap, while boundsW still belongs to the stored width.
  double s = boundsW / W;
  if (swapsSides(orientation)) std::swap(boundsW, boundsH);

  // A very thin picture could round to 0, and Cairo needs at least one pixel.
  int outW = std::max(1, static_cast<int>(std::lround(boundsW)));
  int outH = std::max(1, static_cast<int>(std::lround(boundsH)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
  cairo_t* cr = cairo_create(surface);
  // Set first and so applied last: the orientation below can work in unscaled W and H.
  cairo_scale(cr, s, s);
  applyOrientation(cr, orientation, W, H);
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  // Filtering at the border repeats the edge pixels; otherwise it would blend in transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, W, H);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return ui::Image::fromSurface(surface, 1);
}

bool hasNotch() {
  auto delegate = ui::Application::shared().delegate();
  if (!delegate || !delegate->window) return false;
  return delegate->window->safeAreaInsets().top > 20;
}

}  // namespace snapwell

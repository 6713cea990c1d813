/*
 * Resizes, reorients and inspects images. Flips and turns look up a new orientation number in a
 * table and ask for the image under that number, without drawing. Resizing and mrw_scaleAndRotate
 * draw into a new image instead; the width and height variants work out the missing side and leave
 * the rest to mrw_resizeImageWithSize.
 */
#include "app/services/image_effects.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"

namespace sonvelle {
namespace {

// The index is the present orientation and the entry the new one. Both flip tables undo themselves
// when applied twice: top to bottom takes 0 to 5 and 5 back to 0.
constexpr std::array<int, 8> kTopToBottom{5, 4, 6, 7, 1, 0, 2, 3};
constexpr std::array<int, 8> kLeftToRight{4, 5, 7, 6, 0, 1, 3, 2};
// Four turns lead back to the start, in two separate rings: 0, 3, 1, 2 and, for the mirrored ones,
// 4, 7, 5, 6.
constexpr std::array<int, 8> kClockwise{3, 2, 0, 1, 7, 6, 4, 5};

int mapped(const std::array<int, 8>& table, int orientation) {
  return orientation >= 0 && orientation < 8 ? table[size_t(orientation)] : orientation;
}

std::shared_ptr<ui::Image> reoriented(const std::shared_ptr<ui::Image>& image, const std::array<int, 8>& table) {
  if (!image) return nullptr;
  return image->withOrientation(ui::ImageOrientation(mapped(table, int(image->imageOrientation()))));
}

// The orientations in which the stored width is shown as height.
bool turnsSideways(ui::ImageOrientation o) {
  return o == ui::ImageOrientation::Left || o == ui::ImageOrientation::Right ||
         o == ui::ImageOrientation::LeftMirrored || o == ui::ImageOrientation::RightMirrored;
}

// The size the upright copy is drawn at: the stored pixel size, capped by the larger side
// of the point size, then turned for sideways orientations.
core::Size uprightBounds(const ui::Image& image) {
  // The larger side is the same whether or not the image lies sideways, so the cap can be applied
  // before the turn.
  double cap = std::trunc(std::max(image.size().width, image.size().height));
  double w = image.pixelWidth(), h = image.pixelHeight();
  core::Size bounds{w, h};
  if (w > cap || h > cap) {
    double ratio = w / h;
    // Keeps the proportions: 4000 x 3000 pixels with a cap of 2000 give 2000 x 1500, and a
    // sideways image then becomes 1500 x 2000.
    bounds = ratio > 1 ? core::Size{cap, cap / ratio} : core::Size{cap * ratio, cap};
  }
  if (turnsSideways(image.imageOrientation())) std::swap(bounds.width, bounds.height);
  return bounds;
}

}  // namespace

int orientationFlippedTopToBottom(int orientation) { return mapped(kTopToBottom, orientation); }
int orientationFlippedLeftToRight(int orientation) { return mapped(kLeftToRight, orientation); }
int orientationTurnedClockwise(int orientation) { return mapped(kClockwise, orientation); }

std::shared_ptr<ui::Image> mrw_imageWithName(std::string_view name, const std::string& bundleFolder) {
  return ui::Image::named(name, bundleFolder);
}

std::shared_ptr<ui::Image> mrw_resizeImageWithSize(const std::shared_ptr<ui::Image>& image, core::Size size) {
  if (!image || size.width <= 0 || size.height <= 0) return nullptr;
  return ui::renderImage(size, false, 0,
                         [&](cairo_t* cr) { image->drawInRect(cr, core::Rect::make(0, 0, size.width, size.height)); });
}

std::shared_ptr<ui::Image> mrw_resizeImageForWidth(const std::shared_ptr<ui::Image>& image, double width) {
  // Guards the division below. A width of zero or less is refused by the function called next. For
  // example, 400 x 300 at width 200 becomes 200 x 150.
  if (!image || image->size().width <= 0) return nullptr;
  return mrw_resizeImageWithSize(image, {width, image->size().height / image->size().width * width});
}

std::shared_ptr<ui::Image> mrw_resizeImageForHeight(const std::shared_ptr<ui::Image>& image, double height) {
  if (!image || image->size().height <= 0) return nullptr;
  return mrw_resizeImageWithSize(image, {image->size().width / image->size().height * height, height});
}

std::shared_ptr<ui::Image> mrw_scaleAndRotate(const std::shared_ptr<ui::Image>& image) {
  if (!image || int(image->imageOrientation()) < 0 || int(image->imageOrientation()) > 7) return nullptr;
  if (image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return nullptr;
  core::Size bounds = uprightBounds(*image);
  // The bounds are already turned, so the upright drawing fills them without distortion.
  return ui::renderImage(bounds, false, 1, [&](cairo_t* cr) {
    image->drawInRect(cr, core::Rect::make(0, 0, bounds.width, bounds.height));
  });
}

bool mrw_isBlackImage(const std::shared_ptr<ui::Image>& image) {
  // An image without pixels counts as black.
  if (!image || !image->surface()) return true;
  cairo_surface_t* surface = image->surface();
  // Cairo may hold back drawing, so it must be flushed before the memory is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Cairo keeps premultiplied ARGB, the form the test is defined on.
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      uint32_t pixel;
      // Rows are found by the stride, which can be larger than width * 4. Cairo stores a pixel as
      // a 32-bit number in native byte order, so the shifts below work on any machine.
      std::memcpy(&pixel, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
      unsigned a = pixel >> 24, r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
      // Both conditions must hold for the same pixel: white at alpha 180 is stored as 180, 180,
      // 180, which is bright but not opaque enough, so the scan goes on.
      if ((r > 127 || g > 127 || b > 127) && a > 191) {
        core::log("Bright pixel: {} {} {} {}", r / 255.0, g / 255.0, b / 255.0, a / 255.0);
        return false;
      }
    }
  }
  return true;
}

std::shared_ptr<ui::Image> mrw_flipImageTopToBottomOfImage(const std::shared_ptr<ui::Image>& image) {
  return reoriented(image, kTopToBottom);
}
std::shared_ptr<ui::Image> mrw_flipImageLeftToRightOfImage(const std::shared_ptr<ui::Image>& image) {
  return reoriented(image, kLeftToRight);
}
std::shared_ptr<ui::Image> mrw_rotateImageClockWiseOfImage(const std::shared_ptr<ui::Image>& image) {
  return reoriented(image, kClockwise);
}

}  // namespace sonvelle

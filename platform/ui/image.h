#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/color.h"
#include "platform/core/geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

// How the stored pixels are turned to show the picture upright.
enum class ImageOrientation : int {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7
};

enum class ImageRenderingMode { Automatic = 0, AlwaysOriginal = 1, AlwaysTemplate = 2 };

// How content of one size is fitted into a rectangle (views' content mode, layers' gravity).
enum class ContentMode : int {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12
};

// The rectangle that content of contentSize takes inside bounds under mode.
core::Rect rectForContentMode(ContentMode mode, const core::Rect& bounds, core::Size contentSize);

// An immutable bitmap with a scale (pixels per point) and an orientation. Pixels are kept as
// premultiplied 32-bit ARGB (Cairo's image format).
class Image {
public:
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // PNG file; a "@2x"/"@3x" suffix before the extension sets the scale when scale is 0.
  static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 0);
  static std::shared_ptr<Image> fromPNGData(const std::vector<uint8_t>& data, double scale = 1);
  // A named bundle image, with or without extension: looks in the bundle folder and its
  // "images" folder for name, name.png, name@<screen scale>x.png and the other scales.
  static std::shared_ptr<Image> named(std::string_view name);
  static std::shared_ptr<Image> named(std::string_view name, const std::string& folder);
  // Straight (not premultiplied) RGBA bytes, rows without gaps.
  static std::shared_ptr<Image> fromRGBA(int pixelWidth, int pixelHeight, const uint8_t* rgba, double scale = 1);
  static std::shared_ptr<Image> filled(int pixelWidth, int pixelHeight, Color color, double scale = 1);
  // Takes over a Cairo image surface (ARGB32).
  static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, double scale = 1,
                                            ImageOrientation orientation = ImageOrientation::Up);

  core::Size size() const;  // in points, after orientation
  double scale() const { return scale_; }
  ImageOrientation imageOrientation() const { return orientation_; }
  ImageRenderingMode renderingMode() const { return renderingMode_; }
  int pixelWidth() const;  // stored pixels, before orientation
  int pixelHeight() const;

  // Same pixels, another scale / orientation / rendering mode.
  std::shared_ptr<Image> withScale(double scale) const;
  std::shared_ptr<Image> withOrientation(ImageOrientation orientation) const;
  std::shared_ptr<Image> imageWithRenderingMode(ImageRenderingMode mode) const;

  // Draws the upright picture stretched into rect. A template image (or tint given with
  // `asTemplate`) paints only its alpha in the tint colour. nearest: no smoothing.
  void drawInRect(cairo_t* cr, const core::Rect& rect, double alpha = 1.0,
                  const std::optional<Color>& tint = std::nullopt, bool nearest = false) const;
  void drawInRect(const core::Rect& rect) const;  // into the current context

  Color pixel(int x, int y) const;          // stored pixel (not oriented), un-premultiplied
  std::vector<uint8_t> rgbaPixels() const;  // stored pixels as straight RGBA
  std::vector<uint8_t> pngData() const;     // upright picture at full pixel size
  bool writePNG(const std::string& path) const;

  cairo_surface_t* surface() const { return surface_; }

  Image(cairo_surface_t* surface, double scale, ImageOrientation orientation, ImageRenderingMode mode);

private:
  cairo_surface_t* surface_ = nullptr;
  double scale_ = 1;
  ImageOrientation orientation_ = ImageOrientation::Up;
  ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
};

// A bitmap drawing context (what image renderers and snapshots draw into). Contexts nest:
// beginImageContext pushes one and makes it current, endImageContext pops it.
class ImageContext {
public:
  ImageContext(core::Size size, bool opaque, double scale);  // scale 0: the main screen's scale
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  cairo_t* cg() const { return cr_; }
  core::Size size() const { return size_; }
  double scale() const { return scale_; }
  std::shared_ptr<Image> image() const;  // a copy of what is drawn so far
  // What is drawn, without a copy; the context draws nowhere afterwards.
  std::shared_ptr<Image> takeImage();

private:
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  core::Size size_;
  double scale_ = 1;
};

void beginImageContext(core::Size size, bool opaque, double scale);
std::shared_ptr<Image> imageFromCurrentImageContext();
void endImageContext();

// The context drawing operations go to: the innermost pushed context (a view's draw, an
// image context), or null.
cairo_t* currentContext();
void pushContext(cairo_t* cr);
void popContext();

// Draws with a one-off image context: the block gets the Cairo context in points.
std::shared_ptr<Image> renderImage(core::Size size, bool opaque, double scale,
                                   const std::function<void(cairo_t*)>& draw);

// Sets the Cairo source to a colour (pattern colours tile their image).
void setSourceColor(cairo_t* cr, const Color& color, double alphaMultiplier = 1.0);

}  // namespace ui

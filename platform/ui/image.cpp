/*
 * Loads, builds, draws and encodes bitmaps on top of Cairo, and keeps the per-thread stack of
 * drawing contexts. File and PNG-data loading goes through fromSurface, which turns the decoded
 * surface into ARGB32 or yields null, while raw pixels are premultiplied straight into a new
 * surface. An Image owns one reference to its surface, and its variants share the pixels through
 * further references. Orientation is never baked into the stored pixels: drawInRect applies it as
 * a matrix, and pngData reuses that to write an upright picture. Image contexts draw into their
 * own surface and hand it out as an Image, either copied or moved.
 */
#include "platform/ui/image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/ui/application.h"
#include "platform/core/paths.h"

namespace ui {

namespace {

// These four orientations exchange the axes, so a stored 200 x 100 picture is 100 x 200 when
// upright. Callers use this to swap width and height before scaling or reporting a size.
bool isSwapped(ImageOrientation o) {
  return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
         o == ImageOrientation::RightMirrored;
}

// Maps stored pixel coordinates to upright ones (sw x sh stored size).
cairo_matrix_t orientationMatrix(ImageOrientation o, double sw, double sh) {
  // The arguments are xx, yx, xy, yy, x0, y0, giving x' = xx*x + xy*y + x0 and y' = yx*x + yy*y +
  // y0. The offsets bring the turned picture back into the positive quadrant, with its corner at
  // 0,0.
  cairo_matrix_t m;
  switch (o) {
    case ImageOrientation::Up:
      cairo_matrix_init(&m, 1, 0, 0, 1, 0, 0);
      break;
    case ImageOrientation::Down:
      cairo_matrix_init(&m, -1, 0, 0, -1, sw, sh);
      break;
    case ImageOrientation::Left:
      // Gives x' = y and y' = sw - x, a quarter turn counterclockwise: the stored top left corner
      // (0,0) lands at (0,sw), the bottom left of the upright picture.
      cairo_matrix_init(&m, 0, -1, 1, 0, 0, sw);
      break;
    case ImageOrientation::Right:
      // Gives x' = sh - y and y' = x, a quarter turn clockwise: the stored corner (0,0) lands at
      // (sh,0), the top right.
      cairo_matrix_init(&m, 0, 1, -1, 0, sh, 0);
      break;
    case ImageOrientation::UpMirrored:
      cairo_matrix_init(&m, -1, 0, 0, 1, sw, 0);
      break;
    case ImageOrientation::DownMirrored:
      cairo_matrix_init(&m, 1, 0, 0, -1, 0, sh);
      break;
    case ImageOrientation::LeftMirrored:
      // A plain transpose, x' = y and y' = x, so no offset is needed.
      cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0);
      break;
    case ImageOrientation::RightMirrored:
      cairo_matrix_init(&m, 0, -1, -1, 0, sh, sw);
      break;
  }
  return m;
}

// Cairo's PNG reader pulls bytes through this callback. The closure is the source vector paired
// with the read position, which moves on by length after each successful call. A request past the
// end fails as a whole instead of giving fewer bytes, so truncated data ends in an error surface.
cairo_status_t readVector(void* closure, unsigned char* data, unsigned int length) {
  auto* st = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(closure);
  if (st->second + length > st->first->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, st->first->data() + st->second, length);
  st->second += length;
  return CAIRO_STATUS_SUCCESS;
}

// Cairo hands over the encoded PNG in pieces, in order, so appending each one rebuilds the whole
// stream.
cairo_status_t writeVector(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Makes sure the surface is ARGB32 (PNGs without alpha load as RGB24).
cairo_surface_t* toARGB(cairo_surface_t* s) {
  // Consumes the caller's reference on every path. Cairo reports a failed load as a non-null
  // surface with an error status, so that surface has to be destroyed here before null is
  // returned.
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    if (s) cairo_surface_destroy(s);
    return nullptr;
  }
  if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, s, 0, 0);
  // SOURCE replaces the destination pixels, alpha included, instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

double scaleFromName(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  if (stem.ends_with("@3x")) return 3;
  if (stem.ends_with("@2x")) return 2;
  return 1;
}

// Each thread has its own stacks, so contexts pushed on one thread are not current on another.
// This one holds plain pointers without a Cairo reference: whoever pushes a context keeps it alive
// until it is popped.
thread_local std::vector<cairo_t*> contextStack;
// Owns the contexts opened by beginImageContext. Holding them by pointer keeps their addresses
// stable when the vector grows.
thread_local std::vector<std::unique_ptr<ImageContext>> imageContextStack;

}  // namespace

core::Rect rectForContentMode(ContentMode mode, const core::Rect& b, core::Size c) {
  double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // Content without an area has no aspect ratio, and the divisions below would be by zero.
      if (c.width <= 0 || c.height <= 0) return b;
      double sx = w / c.width, sy = h / c.height;
      // The smaller factor keeps all of the content inside, the larger one covers the bounds. For
      // 20 x 20 content in 100 x 50 bounds at 0,0 the factors are 5 and 2.5: fit gives 50 x 50 at
      // x = 25, fill gives 100 x 100 at y = -25, reaching outside the bounds.
      double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      double cw = c.width * s, ch = c.height * s;
      return core::Rect::make(x + (w - cw) / 2, y + (h - ch) / 2, cw, ch);
    }
    case ContentMode::Center:
      // From here on the content keeps its own size and is only positioned, so it may stick out of
      // smaller bounds.
      return core::Rect::make(x + (w - c.width) / 2, y + (h - c.height) / 2, c.width, c.height);
    case ContentMode::Top:
      return core::Rect::make(x + (w - c.width) / 2, y, c.width, c.height);
    case ContentMode::Bottom:
      return core::Rect::make(x + (w - c.width) / 2, y + h - c.height, c.width, c.height);
    case ContentMode::Left:
      return core::Rect::make(x, y + (h - c.height) / 2, c.width, c.height);
    case ContentMode::Right:
      return core::Rect::make(x + w - c.width, y + (h - c.height) / 2, c.width, c.height);
    case ContentMode::TopLeft:
      return core::Rect::make(x, y, c.width, c.height);
    case ContentMode::TopRight:
      return core::Rect::make(x + w - c.width, y, c.width, c.height);
    case ContentMode::BottomLeft:
      return core::Rect::make(x, y + h - c.height, c.width, c.height);
    case ContentMode::BottomRight:
      return core::Rect::make(x + w - c.width, y + h - c.height, c.width, c.height);
  }
  return b;
}

// Takes over the caller's surface reference, which the destructor releases. A scale of zero or
// less becomes 1, so size() can divide by it.
Image::Image(cairo_surface_t* surface, double scale, ImageOrientation orientation, ImageRenderingMode mode)
    : surface_(surface), scale_(scale > 0 ? scale : 1), orientation_(orientation), renderingMode_(mode) {}

Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

// Ownership of the surface passes in even when the result is null, because toARGB destroys a
// surface it rejects or converts. The caller must not use its pointer afterwards unless it held
// another reference.
std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, double scale, ImageOrientation orientation) {
  surface = toARGB(surface);
  if (!surface) return nullptr;
  return std::make_shared<Image>(surface, scale, orientation, ImageRenderingMode::Automatic);
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path as false instead of throwing,
  // which lets named() probe many candidates cheaply.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  return fromSurface(s, scale > 0 ? scale : scaleFromName(path));
}

std::shared_ptr<Image> Image::fromPNGData(const std::vector<uint8_t>& data, double scale) {
  // A PNG starts with an 8-byte signature, so anything shorter cannot be one.
  if (data.size() < 8) return nullptr;
  std::pair<const std::vector<uint8_t>*, size_t> st{&data, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readVector, &st);
  return fromSurface(s, scale);
}

std::shared_ptr<Image> Image::named(std::string_view name) { return named(name, core::Paths::bundle()); }

std::shared_ptr<Image> Image::named(std::string_view name, const std::string& folder) {
  // A NUL inside the name would cut short the C string passed on when the file is opened.
  // Rejecting empty names also makes the front() call below valid.
  if (name.empty() || name.find('\0') != std::string_view::npos) return nullptr;
  std::string n(name);
  // Names are resource names, never paths out of the bundle.
  if (n.find("..") != std::string::npos || n.front() == '/') return nullptr;
  std::filesystem::path p(n);
  // replace_extension changes p itself, which is why the extension below is read from a fresh path
  // made from n.
  std::string stem = p.has_extension() ? p.replace_extension().string() : n;
  std::string ext = std::filesystem::path(n).has_extension() ? std::filesystem::path(n).extension().string() : ".png";
  int screenScale = int(std::lround(Screen::main().scale()));
  std::vector<std::string> candidates;
  auto addScaled = [&](int s) { candidates.push_back(stem + "@" + std::to_string(s) + "x" + ext); };
  candidates.push_back(n);
  if (!std::filesystem::path(n).has_extension()) candidates.push_back(stem + ext);
  addScaled(screenScale);
  for (int s : {3, 2})
    if (s != screenScale) addScaled(s);
  // All candidates are tried in the folder itself before its images subfolder. A file that exists
  // but does not decode gives null from fromFile, and the search simply goes on.
  for (const std::string& dir : {folder, folder + "/images"}) {
    for (const auto& c : candidates) {
      auto img = fromFile(dir + "/" + c);
      if (img) return img;
    }
  }
  return nullptr;
}

std::shared_ptr<Image> Image::fromRGBA(int w, int h, const uint8_t* rgba, double scale) {
  if (w <= 0 || h <= 0 || !rgba) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Cairo chooses the row length in bytes, so rows are found through the stride, while the input
  // rows are packed at w * 4 bytes.
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgba + (size_t(y) * w + x) * 4;
      uint32_t a = p[3];
      // Premultiplies with rounding: red 200 at alpha 128 gives (25600 + 127) / 255 = 100. At
      // alpha 255 the value is unchanged and at alpha 0 it becomes 0.
      uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Cairo must be told about pixels written behind its back, or it may go on using cached
  // contents.
  cairo_surface_mark_dirty(s);
  return std::make_shared<Image>(s, scale, ImageOrientation::Up, ImageRenderingMode::Automatic);
}

std::shared_ptr<Image> Image::filled(int w, int h, Color color, double scale) {
  // Negative dimensions count as zero here, which avoids a huge allocation; fromRGBA then turns
  // them down and the result is null.
  std::vector<uint8_t> px(size_t(std::max(w, 0)) * std::max(h, 0) * 4);
  // Clamping first keeps out-of-range components from wrapping in the byte; 0.5 becomes 128.
  auto to8 = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = to8(color.red);
    px[i + 1] = to8(color.green);
    px[i + 2] = to8(color.blue);
    px[i + 3] = to8(color.alpha);
  }
  return fromRGBA(w, h, px.data(), scale);
}

int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

// Stored 200 x 100 pixels at scale 2 make 100 x 50 points, or 50 x 100 when the orientation swaps
// the axes.
core::Size Image::size() const {
  double w = pixelWidth() / scale_, h = pixelHeight() / scale_;
  return isSwapped(orientation_) ? core::Size{h, w} : core::Size{w, h};
}

std::shared_ptr<Image> Image::withScale(double scale) const {
  // The extra reference is owned by the new Image, so either one may be destroyed first. The
  // pixels are shared, not copied.
  return std::make_shared<Image>(cairo_surface_reference(surface_), scale, orientation_, renderingMode_);
}
std::shared_ptr<Image> Image::withOrientation(ImageOrientation orientation) const {
  return std::make_shared<Image>(cairo_surface_reference(surface_), scale_, orientation, renderingMode_);
}
std::shared_ptr<Image> Image::imageWithRenderingMode(ImageRenderingMode mode) const {
  return std::make_shared<Image>(cairo_surface_reference(surface_), scale_, orientation_, mode);
}

void Image::drawInRect(cairo_t* cr, const core::Rect& rect, double alpha, const std::optional<Color>& tint,
                       bool nearest) const {
  // An empty rect would lead to a zero scale factor, a matrix that cannot be inverted and that
  // puts the Cairo context into an error state.
  if (!cr || rect.size.width == 0 || rect.size.height == 0) return;
  double sw = pixelWidth(), sh = pixelHeight();
  double dw = isSwapped(orientation_) ? sh : sw, dh = isSwapped(orientation_) ? sw : sh;
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  // The clip is needed because the padded pattern below has no edges: without it, cairo_mask would
  // paint the tint over everything in the context.
  cairo_clip(cr);
  cairo_translate(cr, rect.origin.x, rect.origin.y);
  // Transforms added later act first on coordinates. A stored pixel is therefore turned upright,
  // then stretched from dw x dh to the rect's size, then moved to its origin.
  cairo_scale(cr, rect.size.width / dw, rect.size.height / dh);
  cairo_matrix_t m = orientationMatrix(orientation_, sw, sh);
  cairo_transform(cr, &m);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(surface_);
  cairo_pattern_set_filter(pat, nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  // Smoothing at the border samples beyond the surface. Repeating the edge pixels there keeps the
  // border from fading into transparency.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  // Only an AlwaysTemplate image is recoloured, and only when a tint is given; Automatic and
  // AlwaysOriginal images keep their own colours. The pattern then serves as a mask, so just its
  // alpha counts.
  bool asTemplate = tint && renderingMode_ == ImageRenderingMode::AlwaysTemplate;
  if (asTemplate) {
    Color t = tint->resolved();
    cairo_set_source_rgba(cr, t.red, t.green, t.blue, t.alpha * alpha);
    cairo_mask(cr, pat);
  } else {
    // Cairo ties a source pattern to the user space in effect when it is set, so this has to
    // follow the transforms above.
    cairo_set_source(cr, pat);
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_pattern_destroy(pat);
  cairo_restore(cr);
}

void Image::drawInRect(const core::Rect& rect) const { drawInRect(currentContext(), rect); }

Color Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clearColor();
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  // Each pixel is one 32-bit word with alpha in the top byte, then red, green and blue.
  uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
  double a = (v >> 24) / 255.0;
  if (a == 0) return Color(0, 0, 0, 0);
  // Dividing by alpha undoes the premultiplication: stored red 100 with alpha 128 gives about
  // 0.78. The zero alpha case returned earlier, as its colour cannot be recovered.
  return Color(((v >> 16) & 0xff) / 255.0 / a, ((v >> 8) & 0xff) / 255.0 / a, (v & 0xff) / 255.0 / a, a);
}

std::vector<uint8_t> Image::rgbaPixels() const {
  int w = pixelWidth(), h = pixelHeight();
  std::vector<uint8_t> out(size_t(w) * h * 4);
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t v = row[x];
      uint32_t a = v >> 24;
      uint8_t* p = &out[(size_t(y) * w + x) * 4];
      p[3] = uint8_t(a);
      if (a == 0) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      // Adding a / 2 rounds the division, and the cap covers a channel larger than its alpha.
      // Stored red 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a round trip from 200 can
      // be one off.
      p[0] = uint8_t(std::min<uint32_t>(255, (((v >> 16) & 0xff) * 255 + a / 2) / a));
      p[1] = uint8_t(std::min<uint32_t>(255, (((v >> 8) & 0xff) * 255 + a / 2) / a));
      p[2] = uint8_t(std::min<uint32_t>(255, ((v & 0xff) * 255 + a / 2) / a));
    }
  }
  return out;
}

std::vector<uint8_t> Image::pngData() const {
  std::vector<uint8_t> out;
  cairo_surface_t* upright = surface_;
  bool owned = false;
  if (orientation_ != ImageOrientation::Up) {
    core::Size s = size();
    // Multiplying by the scale undoes the division in size(), and lround removes what floating
    // point error is left, so the target has exactly the stored pixel count. With nearest
    // filtering each stored pixel then maps to one output pixel.
    upright = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::lround(s.width * scale_)),
                                         int(std::lround(s.height * scale_)));
    cairo_t* cr = cairo_create(upright);
    drawInRect(cr,
               core::Rect::make(0, 0, cairo_image_surface_get_width(upright), cairo_image_surface_get_height(upright)),
               1.0, std::nullopt, true);
    cairo_destroy(cr);
    owned = true;
  }
  cairo_surface_write_to_png_stream(upright, writeVector, &out);
  if (owned) cairo_surface_destroy(upright);
  return out;
}

bool Image::writePNG(const std::string& path) const {
  auto data = pngData();
  if (data.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closing flushes buffered bytes and can fail by itself, so its result counts too. The file is
  // closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

ImageContext::ImageContext(core::Size size, bool opaque, double scale) : size_(size) {
  scale_ = scale > 0 ? scale : Screen::main().scale();
  // Partial pixels round up, so 33.3 points at scale 3 (99.9) give 100 pixels. The small tolerance
  // keeps a product such as 100.0000001 from growing to 101, and an empty size still gets a
  // surface of one pixel.
  int w = std::max(1, int(std::ceil(size.width * scale_ - 1e-6)));
  int h = std::max(1, int(std::ceil(size.height * scale_ - 1e-6)));
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(surface_);
  // A new surface starts fully transparent; opaque only paints it black and does not change the
  // format.
  if (opaque) {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_paint(cr_);
  }
  // Callers draw in points from here on, and Cairo converts to pixels.
  cairo_scale(cr_, scale_, scale_);
}

ImageContext::~ImageContext() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

// Copying keeps the returned Image unchanged when drawing in this context continues.
std::shared_ptr<Image> ImageContext::image() const {
  cairo_surface_flush(surface_);
  int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return std::make_shared<Image>(copy, scale_, ImageOrientation::Up, ImageRenderingMode::Automatic);
}

std::shared_ptr<Image> ImageContext::takeImage() {
  if (!surface_) return nullptr;
  cairo_surface_flush(surface_);
  // Drawing after this goes to a context in an error state, which cairo ignores.
  cairo_destroy(cr_);
  cr_ = cairo_create(nullptr);
  // The surface reference moves into the Image, so the destructor no longer releases it and a
  // second call returns null.
  cairo_surface_t* surface = std::exchange(surface_, nullptr);
  return std::make_shared<Image>(surface, scale_, ImageOrientation::Up, ImageRenderingMode::Automatic);
}

void beginImageContext(core::Size size, bool opaque, double scale) {
  imageContextStack.push_back(std::make_unique<ImageContext>(size, opaque, scale));
  pushContext(imageContextStack.back()->cg());
}

std::shared_ptr<Image> imageFromCurrentImageContext() {
  if (imageContextStack.empty()) return nullptr;
  return imageContextStack.back()->image();
}

void endImageContext() {
  if (imageContextStack.empty()) return;
  // This drops only the top entry of the context stack, so contexts pushed since beginImageContext
  // must be popped before this call. It runs first, so the stack does not keep a pointer to the
  // context destroyed next.
  popContext();
  imageContextStack.pop_back();
}

cairo_t* currentContext() { return contextStack.empty() ? nullptr : contextStack.back(); }
void pushContext(cairo_t* cr) { contextStack.push_back(cr); }
void popContext() {
  if (!contextStack.empty()) contextStack.pop_back();
}

// The context is both passed to draw and made current, so code using currentContext() works inside
// the block too. An empty draw gives a blank image.
std::shared_ptr<Image> renderImage(core::Size size, bool opaque, double scale,
                                   const std::function<void(cairo_t*)>& draw) {
  ImageContext ctx(size, opaque, scale);
  pushContext(ctx.cg());
  if (draw) draw(ctx.cg());
  popContext();
  return ctx.takeImage();
}

void setSourceColor(cairo_t* cr, const Color& color, double alphaMultiplier) {
  Color c = color.resolved();
  if (c.isPattern()) {
    const auto& img = c.pattern();
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(img->surface());
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // Pattern space is pixels; one tile spans the image's size in points.
    cairo_matrix_init_scale(&m, img->scale(), img->scale());
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    // The context holds its own reference to the pattern, so only the local one is released.
    cairo_pattern_destroy(pat);
    return;
  }
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alphaMultiplier);
}

}  // namespace ui

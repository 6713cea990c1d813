/*
 * Implements rectangle arithmetic and 2D affine transforms on doubles. Rect operations first bring
 * their input to a non-negative size, then work on the min and max edges; a null rect is handled
 * before any arithmetic, since its infinite origin would spread into the results. Transforms
 * compose through concat(), on which translate(), scale() and rotate() are built by putting a new
 * transform in front. toString() and fromString() form a pair that keeps the exact values of
 * finite transforms.
 */
#include "platform/core/geometry.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

namespace core {
namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

Rect Rect::make(double x, double y, double width, double height) { return Rect{{x, y}, {width, height}}; }
Rect Rect::null() { return Rect{{kInf, kInf}, {0, 0}}; }
// Uses finite numbers, because an infinite origin would make isNull() true. The edges lie at
// -big/2 and big/2, so computing maxX() does not overflow.
Rect Rect::infinite() {
  constexpr double big = std::numeric_limits<double>::max();
  return Rect{{-big / 2, -big / 2}, {big, big}};
}

// Moves the origin to the min corner and keeps the area covered: x 10 with width -4 becomes x 6
// with width 4. The origin must move before the sign of the size is flipped.
Rect Rect::standardized() const {
  if (isNull()) return *this;
  Rect r = *this;
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::minY() const { return standardized().origin.y; }
double Rect::maxX() const {
  Rect r = standardized();
  return r.origin.x + r.size.width;
}
double Rect::maxY() const {
  Rect r = standardized();
  return r.origin.y + r.size.height;
}
double Rect::midX() const {
  Rect r = standardized();
  return r.origin.x + r.size.width / 2;
}
double Rect::midY() const {
  Rect r = standardized();
  return r.origin.y + r.size.height / 2;
}
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

// One infinite coordinate is enough, whatever the size says.
bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
bool Rect::isInfinite() const { return *this == infinite(); }

// Follows intersection(): rects that share only an edge meet in an empty rect, which is not null,
// so they count as intersecting.
bool Rect::intersects(const Rect& other) const { return !intersection(other).isNull(); }

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  Rect a = standardized(), b = other.standardized();
  double x1 = std::max(a.minX(), b.minX()), y1 = std::max(a.minY(), b.minY());
  double x2 = std::min(a.maxX(), b.maxX()), y2 = std::min(a.maxY(), b.maxY());
  // Touching edges meet in an empty rect; a gap gives the null rect.
  if (x2 < x1 || y2 < y1) return null();
  return make(x1, y1, x2 - x1, y2 - y1);
}

// Null is the neutral element, so a union can be accumulated starting from null(). An empty rect
// that is not null still counts, and its position can extend the result.
Rect Rect::unionRect(const Rect& other) const {
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  double x1 = std::min(minX(), other.minX()), y1 = std::min(minY(), other.minY());
  double x2 = std::max(maxX(), other.maxX()), y2 = std::max(maxY(), other.maxY());
  return make(x1, y1, x2 - x1, y2 - y1);
}

// With the max edges left out, a point on the border between two adjacent rects belongs to just
// one of them, and a rect of zero width or height contains no point.
bool Rect::containsPoint(Point p) const {
  if (isNull()) return false;
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

// Both edges are inclusive here, unlike in containsPoint(), so a rect contains itself.
bool Rect::containsRect(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() && other.maxY() <= maxY();
}

// Negative amounts grow the rect. A width of 10 inset by 5 leaves an empty rect of width 0; inset
// by 6 it would be -2, which gives null.
Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return *this;
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}

// Does not turn into null as insetBy() does: insets larger than the rect leave a negative size in
// the result.
Rect Rect::inset(const EdgeInsets& e) const {
  if (isNull()) return *this;
  Rect r = standardized();
  return make(r.origin.x + e.left, r.origin.y + e.top, r.size.width - e.left - e.right,
              r.size.height - e.top - e.bottom);
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return *this;
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

// Rounds the edges outwards, not the size, so the result covers the whole rect: x 0.5 with width 1
// spans 0.5 to 1.5 and becomes 0 to 2.
Rect Rect::integral() const {
  if (isNull()) return *this;
  double x1 = std::floor(minX()), y1 = std::floor(minY());
  double x2 = std::ceil(maxX()), y2 = std::ceil(maxY());
  return make(x1, y1, x2 - x1, y2 - y1);
}

std::string describe(Point p) { return fmt::format("({}, {})", p.x, p.y); }
std::string describe(Size s) { return fmt::format("({}, {})", s.width, s.height); }
std::string describe(const Rect& r) {
  return fmt::format("(({}, {}), ({}, {}))", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

AffineTransform AffineTransform::makeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
// Turns the x axis towards the y axis: at pi/2 the point (1, 0) lands on (0, 1), up to rounding.
AffineTransform AffineTransform::makeRotation(double radians) {
  double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// The matrix product for row vectors, with this on the left. The translation of this passes
// through t as well: moving by (10, 20) and then scaling by (2, 3) gives tx 20 and ty 60.
AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
          c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::translate(double x, double y) const { return makeTranslation(x, y).concat(*this); }
AffineTransform AffineTransform::scale(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
AffineTransform AffineTransform::rotate(double r) const { return makeRotation(r).concat(*this); }

// A NaN determinant also compares unequal to 0, so the finite check is what rejects it, along with
// overflow.
bool AffineTransform::isInvertible() const {
  double det = a * d - b * c;
  return det != 0 && std::isfinite(det);
}

AffineTransform AffineTransform::invert() const {
  if (!isInvertible()) return *this;
  double det = a * d - b * c;
  // The linear part is inverted first because the translation below is computed from it. For scale
  // (2, 4) with translation (10, 20), det is 8, the new scale is (0.5, 0.25) and the new
  // translation is (-5, -5).
  AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
  r.tx = -(tx * r.a + ty * r.c);
  r.ty = -(tx * r.b + ty * r.d);
  return r;
}

bool AffineTransform::isIdentity() const { return *this == identity(); }

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& rect) const {
  if (rect.isNull()) return rect;
  Rect r = rect.standardized();
  // Rotation, shear or a negative scale can make any corner the extreme one, so all four are
  // transformed.
  Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}), apply(Point{r.minX(), r.maxY()}),
                apply(Point{r.maxX(), r.maxY()})};
  double x1 = p[0].x, x2 = p[0].x, y1 = p[0].y, y2 = p[0].y;
  for (const Point& q : p) {
    x1 = std::min(x1, q.x);
    x2 = std::max(x2, q.x);
    y1 = std::min(y1, q.y);
    y2 = std::max(y2, q.y);
  }
  return Rect::make(x1, y1, x2 - x1, y2 - y1);
}

std::string AffineTransform::toString() const {
  // {} gives the shortest text that reads back to the same double.
  return fmt::format("[{}, {}, {}, {}, {}, {}]", a, b, c, d, tx, ty);
}

// Accepts exactly six finite numbers in brackets, separated by commas, with white space allowed
// around each token. Anything else gives nullopt.
std::optional<AffineTransform> AffineTransform::fromString(std::string_view text) {
  auto skipSpace = [&](size_t& i) {
    while (i < text.size() && std::isspace((unsigned char)text[i])) ++i;
  };
  size_t i = 0;
  skipSpace(i);
  if (i >= text.size() || text[i] != '[') return std::nullopt;
  ++i;
  double v[6];
  for (int k = 0; k < 6; ++k) {
    skipSpace(i);
    size_t start = i;
    // Letters are taken in so that an exponent such as 1e-7 stays in one piece; from_chars then
    // decides whether the token is a number.
    while (i < text.size() &&
           (std::isalnum((unsigned char)text[i]) || text[i] == '.' || text[i] == '-' || text[i] == '+'))
      ++i;
    if (start == i) return std::nullopt;
    std::string_view num = text.substr(start, i - start);
    // from_chars takes no leading plus sign, so one is dropped. "+-1" is left as it is and so
    // fails, where stripping it would have read as -1.
    if (num.size() > 1 && num[0] == '+' && num[1] != '-') num.remove_prefix(1);
    // from_chars: independent of the C locale's decimal separator.
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), v[k]);
    // The end pointer catches tokens that are only partly numeric, such as "1.2.3". from_chars
    // does accept "nan" and "inf", hence the finite check.
    if (ec != std::errc() || ptr != num.data() + num.size() || !std::isfinite(v[k])) return std::nullopt;
    skipSpace(i);
    char expect = k < 5 ? ',' : ']';
    if (i >= text.size() || text[i] != expect) return std::nullopt;
    ++i;
  }
  skipSpace(i);
  if (i != text.size()) return std::nullopt;
  return AffineTransform{v[0], v[1], v[2], v[3], v[4], v[5]};
}

}  // namespace core

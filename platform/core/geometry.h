#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

struct Point {
  double x = 0, y = 0;
  static Point zero() { return {}; }
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0, height = 0;
  static Size zero() { return {}; }
  friend bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  static EdgeInsets zero() { return {}; }
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// A rect may have a negative size; the min/max accessors and the set operations work on its
// standard form (non-negative size). The null rect (infinite origin) is what a failed
// intersection gives.
struct Rect {
  Point origin;
  Size size;

  static Rect make(double x, double y, double width, double height);
  static Rect zero() { return {}; }
  static Rect null();
  static Rect infinite();

  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  double width() const;   // absolute
  double height() const;  // absolute
  Point center() const { return {midX(), midY()}; }

  Rect standardized() const;
  bool isNull() const;
  bool isEmpty() const;  // null, or zero width or height
  bool isInfinite() const;
  bool intersects(const Rect& other) const;
  Rect intersection(const Rect& other) const;  // null when they do not meet
  Rect unionRect(const Rect& other) const;
  bool containsPoint(Point p) const;  // min <= p < max
  bool containsRect(const Rect& other) const;
  Rect insetBy(double dx, double dy) const;  // null when it would turn inside out
  Rect inset(const EdgeInsets& insets) const;
  Rect offsetBy(double dx, double dy) const;
  Rect integral() const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

std::string describe(Point p);
std::string describe(Size s);
std::string describe(const Rect& r);

// x' = a*x + c*y + tx; y' = b*x + d*y + ty
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform makeTranslation(double tx, double ty);
  static AffineTransform makeScale(double sx, double sy);
  static AffineTransform makeRotation(double radians);

  AffineTransform concat(const AffineTransform& then) const;  // this first, then `then`
  AffineTransform translate(double tx, double ty) const;      // translation first, then this
  AffineTransform scale(double sx, double sy) const;          // scale first, then this
  AffineTransform rotate(double radians) const;               // rotation first, then this
  AffineTransform invert() const;                             // a singular transform comes back unchanged
  bool isInvertible() const;
  bool isIdentity() const;

  Point apply(Point p) const;
  Size apply(Size s) const;         // no translation
  Rect apply(const Rect& r) const;  // bounding box of the transformed corners

  std::string toString() const;  // "[a, b, c, d, tx, ty]"
  static std::optional<AffineTransform> fromString(std::string_view text);

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace core

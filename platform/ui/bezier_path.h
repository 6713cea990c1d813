#pragma once

#include <optional>
#include <vector>

#include "platform/core/geometry.h"

typedef struct _cairo cairo_t;

namespace ui {

enum class LineCap { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };

// A path of lines and cubic curves in points; arcs are stored as curves. Angles are radians,
// 0 along +x; clockwise is clockwise on screen (y grows downwards).
class BezierPath {
public:
  static BezierPath withRect(const core::Rect& r);
  static BezierPath withRoundedRect(const core::Rect& r, double cornerRadius);
  static BezierPath withOvalInRect(const core::Rect& r);
  static BezierPath withArcCenter(core::Point center, double radius, double startAngle, double endAngle,
                                  bool clockwise);

  void moveToPoint(core::Point p);
  void addLineToPoint(core::Point p);
  void addCurveToPoint(core::Point end, core::Point c1, core::Point c2);
  void addQuadCurveToPoint(core::Point end, core::Point c);
  // Joins the current point (if any) to the arc's start with a line, as a path would.
  void addArcWithCenter(core::Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void closePath();
  void appendPath(const BezierPath& other);
  void applyTransform(const core::AffineTransform& t);
  void removeAllPoints() { elements_.clear(); }

  bool isEmpty() const { return elements_.empty(); }
  core::Rect bounds() const;                // control-point box
  bool containsPoint(core::Point p) const;  // non-zero fill rule
  std::optional<core::Point> currentPoint() const;

  void addToContext(cairo_t* cr) const;  // appends the path to cr's current path
  // Length of the path (flattened), and the part of it between two fractions of that length
  // appended to cr, for partial strokes (stroke start/end).
  double length() const;
  void addPartialToContext(cairo_t* cr, double from, double to) const;

  double lineWidth = 1;
  LineCap lineCapStyle = LineCap::Butt;
  LineJoin lineJoinStyle = LineJoin::Miter;

  enum class Op { Move, Line, Curve, Close };
  struct Element {
    Op op;
    core::Point p[3];  // end point first; control points after it for curves
  };
  const std::vector<Element>& elements() const { return elements_; }

private:
  std::vector<Element> elements_;
  core::Point start_;  // of the current subpath, for close
};

}  // namespace ui

/*
 * Stores a path as a list of moves, lines, cubic curves and closes, and answers questions about it
 * by replaying that list into cairo. Arcs, ovals and rounded corners become curves as they are
 * added, so later steps deal with just four operations. Hit tests and length measurements share
 * one static scratch context, so they must not run on two threads at once. Lengths and partial
 * strokes work on a flattened copy of the path. An element keeps its end point in p[0], from which
 * the current point is read, and start_ remembers where a close returns to.
 */
#include "platform/ui/bezier_path.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Handle length for a quarter circle of radius 1; with radius 100 the control points lie about
// 55.2 along the tangents from the ends.
constexpr double kArcK = 0.5522847498307936;  // 4/3 (sqrt 2 - 1)

// The surface is a single pixel because the context serves path geometry and nothing is painted.
// Users must clear the path themselves, since cairo_save and cairo_restore do not cover it.
cairo_t* scratch() {
  static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = cairo_create(s);
  return cr;
}

// Flattened polyline per subpath.
struct Poly {
  std::vector<core::Point> pts;
  bool closed = false;
};

// Lets cairo replace the curves by short lines and splits the result into one point list per
// subpath, so a jump between subpaths never counts as a segment.
std::vector<Poly> flatten(const BezierPath& path) {
  cairo_t* cr = scratch();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // Finer than cairo's default of 0.1, so that the chords stay close to the curve and summed
  // lengths come out nearer the true ones.
  cairo_set_tolerance(cr, 0.02);
  cairo_new_path(cr);
  path.addToContext(cr);
  cairo_path_t* flat = cairo_copy_path_flat(cr);
  std::vector<Poly> out;
  // header.length counts the header and the points after it, so adding it leads to the next
  // header.
  for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
    const cairo_path_data_t* d = &flat->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        out.push_back({});
        out.back().pts.push_back({d[1].point.x, d[1].point.y});
        break;
      case CAIRO_PATH_LINE_TO:
        if (out.empty()) out.push_back({});
        out.back().pts.push_back({d[1].point.x, d[1].point.y});
        break;
      case CAIRO_PATH_CLOSE_PATH:
        if (!out.empty() && !out.back().pts.empty()) {
          out.back().closed = true;
          // Repeating the first point turns the closing edge into an ordinary segment, so it
          // counts in lengths and partial strokes.
          out.back().pts.push_back(out.back().pts.front());
        }
        break;
      default:
        break;
    }
  }
  cairo_path_destroy(flat);
  cairo_new_path(cr);
  cairo_restore(cr);
  return out;
}

double dist(core::Point a, core::Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
}  // namespace

BezierPath BezierPath::withRect(const core::Rect& r) {
  BezierPath p;
  p.moveToPoint({r.minX(), r.minY()});
  p.addLineToPoint({r.maxX(), r.minY()});
  p.addLineToPoint({r.maxX(), r.maxY()});
  p.addLineToPoint({r.minX(), r.maxY()});
  p.closePath();
  return p;
}

BezierPath BezierPath::withRoundedRect(const core::Rect& r, double radius) {
  // Half the shorter side is the limit, where two corners meet: a 100 by 40 rectangle with radius
  // 30 gets 20 and ends in half circles.
  double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (rad <= 0) return withRect(r);
  BezierPath p;
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  // Starts just past the top-left corner and goes round clockwise. The straight sides need no
  // calls of their own, because each arc first draws a line from the current point to its start.
  p.moveToPoint({x0 + rad, y0});
  p.addArcWithCenter({x1 - rad, y0 + rad}, rad, -M_PI / 2, 0, true);
  p.addArcWithCenter({x1 - rad, y1 - rad}, rad, 0, M_PI / 2, true);
  p.addArcWithCenter({x0 + rad, y1 - rad}, rad, M_PI / 2, M_PI, true);
  p.addArcWithCenter({x0 + rad, y0 + rad}, rad, M_PI, 3 * M_PI / 2, true);
  p.closePath();
  return p;
}

// Four quarter curves, clockwise on screen from the rightmost point. The handles scale with rx and
// ry separately, which stretches the circle approximation into an ellipse.
BezierPath BezierPath::withOvalInRect(const core::Rect& r) {
  BezierPath p;
  double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
  p.moveToPoint({cx + rx, cy});
  p.addCurveToPoint({cx, cy + ry}, {cx + rx, cy + ry * kArcK}, {cx + rx * kArcK, cy + ry});
  p.addCurveToPoint({cx - rx, cy}, {cx - rx * kArcK, cy + ry}, {cx - rx, cy + ry * kArcK});
  p.addCurveToPoint({cx, cy - ry}, {cx - rx, cy - ry * kArcK}, {cx - rx * kArcK, cy - ry});
  p.addCurveToPoint({cx + rx, cy}, {cx + rx * kArcK, cy - ry}, {cx + rx, cy - ry * kArcK});
  p.closePath();
  return p;
}

BezierPath BezierPath::withArcCenter(core::Point c, double radius, double a0, double a1, bool clockwise) {
  BezierPath p;
  p.addArcWithCenter(c, radius, a0, a1, clockwise);
  return p;
}

void BezierPath::moveToPoint(core::Point p) {
  elements_.push_back({Op::Move, {p, {}, {}}});
  start_ = p;
}

void BezierPath::addLineToPoint(core::Point p) {
  if (!currentPoint()) {
    moveToPoint(p);
    return;
  }
  elements_.push_back({Op::Line, {p, {}, {}}});
}

void BezierPath::addCurveToPoint(core::Point end, core::Point c1, core::Point c2) {
  // Without a current point the curve starts at its first control point, as cairo_curve_to does.
  if (!currentPoint()) moveToPoint(c1);
  elements_.push_back({Op::Curve, {end, c1, c2}});
}

void BezierPath::addQuadCurveToPoint(core::Point end, core::Point c) {
  // Raises the quadratic curve to an exact cubic by placing the handles two thirds of the way from
  // the ends to c. From (0,0) to (60,0) with c at (30,30) they are (20,20) and (40,20). On an
  // empty path c itself is the start.
  core::Point s = currentPoint().value_or(c);
  core::Point c1{s.x + 2.0 / 3 * (c.x - s.x), s.y + 2.0 / 3 * (c.y - s.y)};
  core::Point c2{end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)};
  addCurveToPoint(end, c1, c2);
}

void BezierPath::addArcWithCenter(core::Point c, double r, double a0, double a1, bool clockwise) {
  // Normalise the sweep the way a path arc does: clockwise runs from a0 up to a1 (adding
  // full turns until a1 >= a0), counter-clockwise down; at most one full turn.
  double sweep = a1 - a0;
  if (clockwise) {
    // From 3π/2 clockwise to 0 the raw sweep is -3π/2, which becomes +π/2.
    if (sweep < 0) sweep = std::fmod(sweep, 2 * M_PI) + 2 * M_PI;
    if (sweep > 2 * M_PI) sweep = 2 * M_PI;
  } else {
    if (sweep > 0) sweep = std::fmod(sweep, 2 * M_PI) - 2 * M_PI;
    if (sweep < -2 * M_PI) sweep = -2 * M_PI;
  }
  core::Point s{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
  if (currentPoint())
    addLineToPoint(s);
  else
    moveToPoint(s);
  // A zero sweep or radius leaves just the line or move to the start point.
  if (sweep == 0 || r <= 0) return;
  // One curve per started quarter turn. The small subtraction keeps a quarter with rounding error
  // from being split in two.
  int n = std::max(1, int(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
  double step = sweep / n;
  // Handle length for one step, equal to kArcK for a quarter turn. A counter-clockwise step is
  // negative and so is k, which lets the same formulas serve both directions.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = a0;
  for (int i = 0; i < n; ++i) {
    double b = a + step;
    core::Point p0{c.x + r * std::cos(a), c.y + r * std::sin(a)};
    core::Point p3{c.x + r * std::cos(b), c.y + r * std::sin(b)};
    core::Point c1{p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
    core::Point c2{p3.x + k * r * std::sin(b), p3.y - k * r * std::cos(b)};
    elements_.push_back({Op::Curve, {p3, c1, c2}});
    a = b;
  }
}

void BezierPath::closePath() {
  if (elements_.empty()) return;
  // Keeping start_ as the end point makes it the current point after the close, so a following
  // line begins there.
  elements_.push_back({Op::Close, {start_, {}, {}}});
}

void BezierPath::appendPath(const BezierPath& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
  // A later close must return to the start of the last appended subpath, not to that of the path
  // before it.
  start_ = other.start_;
}

void BezierPath::applyTransform(const core::AffineTransform& t) {
  for (auto& e : elements_)
    for (auto& p : e.p) p = t.apply(p);
  // Must move with the elements, or a close after the transform would record a point in the old
  // coordinates.
  start_ = t.apply(start_);
}

std::optional<core::Point> BezierPath::currentPoint() const {
  if (elements_.empty()) return std::nullopt;
  return elements_.back().p[0];
}

// A cubic curve stays within the hull of its control points, so the box encloses the path but can
// be larger than what is drawn.
core::Rect BezierPath::bounds() const {
  if (elements_.empty()) return core::Rect::null();
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& e : elements_) {
    // Non-curves leave p[1] and p[2] at their defaults; reading those would pull the box towards
    // the origin.
    int n = e.op == Op::Curve ? 3 : 1;
    for (int i = 0; i < n; ++i) {
      x0 = std::min(x0, e.p[i].x);
      y0 = std::min(y0, e.p[i].y);
      x1 = std::max(x1, e.p[i].x);
      y1 = std::max(y1, e.p[i].y);
    }
  }
  return core::Rect::make(x0, y0, x1 - x0, y1 - y0);
}

bool BezierPath::containsPoint(core::Point p) const {
  cairo_t* cr = scratch();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  addToContext(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // cairo_in_fill ignores the surface size and the clip, so the one-pixel surface is enough.
  bool in = cairo_in_fill(cr, p.x, p.y);
  cairo_new_path(cr);
  cairo_restore(cr);
  return in;
}

void BezierPath::addToContext(cairo_t* cr) const {
  for (const auto& e : elements_) {
    switch (e.op) {
      case Op::Move:
        cairo_move_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Op::Line:
        cairo_line_to(cr, e.p[0].x, e.p[0].y);
        break;
      case Op::Curve:
        // Cairo takes the end point last, whereas the element keeps it first.
        cairo_curve_to(cr, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y, e.p[0].x, e.p[0].y);
        break;
      case Op::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

double BezierPath::length() const {
  double total = 0;
  for (const auto& poly : flatten(*this))
    for (size_t i = 1; i < poly.pts.size(); ++i) total += dist(poly.pts[i - 1], poly.pts[i]);
  return total;
}

void BezierPath::addPartialToContext(cairo_t* cr, double from, double to) const {
  from = std::clamp(from, 0.0, 1.0);
  to = std::clamp(to, 0.0, 1.0);
  if (from <= 0 && to >= 1) {
    addToContext(cr);
    return;
  }
  if (to <= from) return;
  auto polys = flatten(*this);
  double total = 0;
  for (const auto& poly : polys)
    for (size_t i = 1; i < poly.pts.size(); ++i) total += dist(poly.pts[i - 1], poly.pts[i]);
  if (total <= 0) return;
  // The fractions refer to the whole path with its subpaths end to end. For segments of 60 and 40
  // and a range of 0.5 to 0.8, a is 50 and b is 80: the first segment is drawn from 50/60 to its
  // end, the second from its start to 20/40.
  double a = from * total, b = to * total, walked = 0;
  for (const auto& poly : polys) {
    // Tells whether cr's current point already lies at the start of the next piece. It is reset
    // for each subpath, so that no line joins two of them.
    bool drawing = false;
    for (size_t i = 1; i < poly.pts.size(); ++i) {
      core::Point p = poly.pts[i - 1], q = poly.pts[i];
      double len = dist(p, q);
      double s = walked, e = walked + len;
      walked = e;
      // Skipping zero lengths also protects the divisions below.
      if (e < a || s > b || len == 0) {
        drawing = false;
        continue;
      }
      double t0 = std::max(0.0, (a - s) / len), t1 = std::min(1.0, (b - s) / len);
      core::Point ps{p.x + (q.x - p.x) * t0, p.y + (q.y - p.y) * t0};
      core::Point pe{p.x + (q.x - p.x) * t1, p.y + (q.y - p.y) * t1};
      if (!drawing) cairo_move_to(cr, ps.x, ps.y);
      cairo_line_to(cr, pe.x, pe.y);
      drawing = true;
    }
  }
}

}  // namespace ui

/*
 * Places views by linear rules, in which an edge, centre or size equals another one times a
 * multiplier plus a constant. Active rules sit in one shared list that setActive() fills and
 * empties; solving picks those whose first view is a direct child of the container. A child's
 * horizontal and vertical placement are separate problems, solved in whatever order their
 * dependencies allow and written straight into its frame. Changing an active rule doesn't solve
 * anything at once; it marks the views for layout.
 */
#include "platform/ui/layout_constraint.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/core/log.h"
#include "platform/ui/view.h"

namespace ui {

namespace {

// Owns the active constraints, so one stays in force even if its creator keeps no pointer to it.
// Entries stand in order of activation, which decides between rivals in solveConstraints().
std::vector<std::shared_ptr<LayoutConstraint>>& registry() {
  static std::vector<std::shared_ptr<LayoutConstraint>> r;
  return r;
}

// Constraints hold their views weakly and can outlive the first one; such entries go before the
// list is searched.
void purge() {
  auto& r = registry();
  r.erase(std::remove_if(r.begin(), r.end(), [](auto& c) { return !c->first().view.lock(); }), r.end());
}

enum Axis { X = 0, Y = 1, None = 2 };

Axis axisOf(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::Width:
    case LayoutAttribute::CenterX:
      return X;
    case LayoutAttribute::Top:
    case LayoutAttribute::Bottom:
    case LayoutAttribute::Height:
    case LayoutAttribute::CenterY:
      return Y;
    default:
      return None;
  }
}

// Leading and trailing are plain left and right here, whatever the writing direction.
double attributeOf(const core::Rect& r, LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading:
      return r.origin.x;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
      return r.origin.x + r.size.width;
    case LayoutAttribute::Top:
      return r.origin.y;
    case LayoutAttribute::Bottom:
      return r.origin.y + r.size.height;
    case LayoutAttribute::Width:
      return r.size.width;
    case LayoutAttribute::Height:
      return r.size.height;
    case LayoutAttribute::CenterX:
      return r.origin.x + r.size.width / 2;
    case LayoutAttribute::CenterY:
      return r.origin.y + r.size.height / 2;
    default:
      return 0;
  }
}

// The size stops at zero while the origin still moves: width 10 with insets of 8 on both sides
// gives x + 8 and width 0.
core::Rect insetRect(const core::Rect& r, const core::EdgeInsets& i) {
  return core::Rect::make(r.origin.x + i.left, r.origin.y + i.top, std::max(0.0, r.size.width - i.left - i.right),
                          std::max(0.0, r.size.height - i.top - i.bottom));
}

bool inSubtree(const View* v, const View* root) { return v && v->isDescendantOfView(root); }

}  // namespace

// LayoutConstraint ---------------------------------------------------------------------------

LayoutConstraint::LayoutConstraint(LayoutItem first, LayoutAttribute a, LayoutItem second, LayoutAttribute b, double m,
                                   double c)
    : first_(std::move(first)),
      second_(std::move(second)),
      firstAttribute_(a),
      secondAttribute_(b),
      multiplier_(m),
      constant_(c) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::constraintWithItem(LayoutItem first, LayoutAttribute a,
                                                                       LayoutItem second, LayoutAttribute b, double m,
                                                                       double c) {
  return std::make_shared<LayoutConstraint>(std::move(first), a, std::move(second), b, m, c);
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::constraintWithItem(const std::shared_ptr<View>& first,
                                                                       LayoutAttribute a,
                                                                       const std::shared_ptr<View>& second,
                                                                       LayoutAttribute b, double m, double c) {
  return constraintWithItem(LayoutItem{first}, a, LayoutItem{second}, b, m, c);
}

void LayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs)
    if (c) c->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs) {
  for (auto& c : cs)
    if (c) c->setActive(false);
}

std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::constraintsReferencing(const View* v) {
  purge();
  std::vector<std::shared_ptr<LayoutConstraint>> out;
  for (auto& c : registry())
    if (c->firstItem() == v || c->secondItem() == v) out.push_back(c);
  return out;
}

View* LayoutConstraint::firstItem() const { return first_.view.lock().get(); }
View* LayoutConstraint::secondItem() const { return second_.view.lock().get(); }

// The superview is marked as well because a view's constraints are solved with its superview as
// the container.
void LayoutConstraint::markLayout() const {
  if (auto v = first_.view.lock()) {
    v->setNeedsLayout();
    if (View* s = v->superview()) s->setNeedsLayout();
  }
}

// The constraint must be owned by a shared_ptr, as shared_from_this() requires.
void LayoutConstraint::setActive(bool a) {
  if (a == active_) return;
  // With its first view gone the constraint stays inactive, since purge() would drop it anyway.
  if (a && !first_.view.lock()) return;
  active_ = a;
  auto& r = registry();
  if (a)
    r.push_back(shared_from_this());
  else
    r.erase(std::remove(r.begin(), r.end(), shared_from_this()), r.end());
  markLayout();
}

void LayoutConstraint::setConstant(double c) {
  if (c == constant_) return;
  constant_ = c;
  if (active_) markLayout();
}

// Anchors ------------------------------------------------------------------------------------

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToAnchor(const LayoutAnchor& other,
                                                                        double constant) const {
  return constraintEqualToAnchor(other, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToAnchor(const LayoutAnchor& other, double m,
                                                                        double c) const {
  return LayoutConstraint::constraintWithItem(item_, attribute_, other.item_, other.attribute_, m, c);
}

// The empty second item and NotAnAttribute make the solver take c as the value itself, leaving the
// multiplier unused.
std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToConstant(double c) const {
  return LayoutConstraint::constraintWithItem(item_, attribute_, LayoutItem{}, LayoutAttribute::NotAnAttribute, 1, c);
}

namespace {
// The safe flag counts when the anchor is a constraint's second item: the view is then measured
// less its safe area insets. On the first item the solver ignores it.
LayoutAnchors makeAnchors(const std::shared_ptr<View>& v, bool safe) {
  LayoutItem i{v, safe};
  using A = LayoutAttribute;
  return {{i, A::Left},     {i, A::Right}, {i, A::Top},    {i, A::Bottom},  {i, A::Leading},
          {i, A::Trailing}, {i, A::Width}, {i, A::Height}, {i, A::CenterX}, {i, A::CenterY}};
}
}  // namespace

LayoutAnchors anchors(const std::shared_ptr<View>& v) { return makeAnchors(v, false); }
LayoutAnchors safeAreaLayoutGuide(const std::shared_ptr<View>& v) { return makeAnchors(v, true); }

// Solving ------------------------------------------------------------------------------------

void detail::solveConstraints(View& container) {
  purge();
  // Keyed by view and axis, so a child's x and width are settled together but apart from its y and
  // height.
  std::map<std::pair<View*, int>, std::vector<LayoutConstraint*>> nodes;
  for (auto& c : registry()) {
    View* v = c->firstItem();
    if (!v || v->superview() != &container) continue;
    Axis ax = axisOf(c->firstAttribute());
    if (ax == None) continue;
    nodes[{v, ax}].push_back(c.get());
  }
  if (nodes.empty()) return;

  // The rectangle of an item in the container's coordinates, or nothing while that item
  // still waits for its own constraints on `axis`.
  auto rectOf = [&](const LayoutItem& item, View* self, Axis axis, bool sameAxisAsSelf) -> std::optional<core::Rect> {
    auto v = item.view.lock();
    if (!v) return std::nullopt;
    core::Rect r;
    if (v.get() == &container) {
      r = core::Rect{{0, 0}, container.bounds().size};
      if (item.safeArea) r = insetRect(r, container.safeAreaInsets());
      return r;
    }
    if (v->superview() == &container) {
      // A sibling is ready once its node is erased. A view tied to itself on the same axis uses
      // its present frame, as it would otherwise wait forever. Across axes it does wait: with
      // width twice the height and height 50, the vertical node goes first and the width becomes
      // 100.
      bool waits = nodes.count({v.get(), axis}) > 0 && !(v.get() == self && sameAxisAsSelf);
      if (waits) return std::nullopt;
      r = v->frame();
      if (item.safeArea) r = insetRect(r, v->safeAreaInsets());
      return r;
    }
    // Views elsewhere in the tree are measured as they stand, without waiting for constraints of
    // their own.
    core::Rect b = v->bounds();
    if (item.safeArea) b = insetRect(b, v->safeAreaInsets());
    return v->convertRectToView(b, &container);
  };

  // The map is ordered by pointer, not by dependency, so passes repeat until one settles nothing.
  // Frames are written at once, letting a later node in the same pass build on them.
  bool progress = true;
  while (!nodes.empty() && progress) {
    progress = false;
    for (auto it = nodes.begin(); it != nodes.end();) {
      View* v = it->first.first;
      Axis axis = Axis(it->first.second);
      std::optional<double> lo, hi, mid, size;
      bool ready = true;
      // Among constraints on the same edge, centre or size the last activated wins, as it
      // overwrites the value.
      for (LayoutConstraint* c : it->second) {
        double value = c->constant();
        if (c->secondAttribute() != LayoutAttribute::NotAnAttribute && c->second().view.lock()) {
          Axis other = axisOf(c->secondAttribute());
          auto r = rectOf(c->second(), v, other, other == axis);
          if (!r) {
            ready = false;
            break;
          }
          value = attributeOf(*r, c->secondAttribute()) * c->multiplier() + c->constant();
        }
        switch (c->firstAttribute()) {
          case LayoutAttribute::Left:
          case LayoutAttribute::Leading:
          case LayoutAttribute::Top:
            lo = value;
            break;
          case LayoutAttribute::Right:
          case LayoutAttribute::Trailing:
          case LayoutAttribute::Bottom:
            hi = value;
            break;
          case LayoutAttribute::CenterX:
          case LayoutAttribute::CenterY:
            mid = value;
            break;
          default:
            size = value;
            break;
        }
      }
      if (!ready) {
        ++it;
        continue;
      }
      core::Rect f = v->frame();
      double pos = axis == X ? f.origin.x : f.origin.y;
      double len = axis == X ? f.size.width : f.size.height;
      // An explicit size beats a derived one. Edges 10 and 110 give 100, as does edge 10 with
      // centre 60: 2 * (60 - 10). Failing both, the intrinsic size is used, or the present length
      // if that is negative.
      if (!size) {
        if (lo && hi)
          size = *hi - *lo;
        else if (lo && mid)
          size = 2 * (*mid - *lo);
        else if (hi && mid)
          size = 2 * (*hi - *mid);
        else {
          core::Size intrinsic = v->intrinsicContentSize();
          double in = axis == X ? intrinsic.width : intrinsic.height;
          size = in >= 0 ? in : len;
        }
      }
      double s = std::max(0.0, *size);
      // The near edge has priority: near 10, far 110 and size 50 span 10 to 60, leaving the far
      // edge unmet. Without any position the view stays where it was.
      if (lo)
        pos = *lo;
      else if (hi)
        pos = *hi - s;
      else if (mid)
        pos = *mid - s / 2;
      if (axis == X)
        f = core::Rect::make(pos, f.origin.y, s, f.size.height);
      else
        f = core::Rect::make(f.origin.x, pos, f.size.width, s);
      if (f != v->frame()) v->setFrame(f);
      it = nodes.erase(it);
      progress = true;
    }
  }
  // Nodes left here wait on one another, directly or through a chain, and keep their frame on that
  // axis. The count is of view and axis pairs, not of constraints.
  if (!nodes.empty()) core::log("Layout constraints depend on each other in a circle; {} left unsolved", nodes.size());
}

void detail::dropConstraintsToSurroundings(View& view) {
  purge();
  // Gathered first, because setActive(false) erases from the list being walked.
  std::vector<std::shared_ptr<LayoutConstraint>> drop;
  for (auto& c : registry()) {
    View* a = c->firstItem();
    View* b = c->secondItem();
    bool aIn = inSubtree(a, &view), bIn = inSubtree(b, &view);
    if (!b) continue;  // a size of its own
    // One end inside and one outside means the constraint crosses the subtree's border; one
    // between two views inside it stays active.
    if (aIn != bIn) drop.push_back(c);
    // A guide of a view inside the subtree is still inside it.
  }
  for (auto& c : drop) c->setActive(false);
}

}  // namespace ui

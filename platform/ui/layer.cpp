/*
 * Keeps a tree of layers, works out their values at a moment in time and paints them with cairo.
 * Setters change the model value at once; within an animation block the value shown before is
 * noted too. Animations do not write to the model: presentationValue lays them over it on each
 * read, and rendering uses the result. Main queue timers end the finite ones. A parent owns its
 * sublayers, while the link back is a plain pointer, so tree changes must keep both sides in step.
 */
#include "platform/ui/layer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/ui/view.h"

namespace ui {

namespace {
// One counter for all layers. A reader that kept an earlier number can tell that something
// changed, but not which layer.
uint64_t gGeneration = 1;
// Raised before use, so the first serial is 1. That leaves 0 free to mark an animation that has
// ended but still holds its fill value.
uint64_t gSerial = 0;

double now() { return core::Clock::current().now(); }

cairo_matrix_t toCairo(const core::AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

bool sameValue(const AnimValue& a, const AnimValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* c = std::get_if<Color>(&a)) return *c == std::get<Color>(b);
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        // Colours were compared above, so this branch is not reached at run time; it is there
        // because the lambda is compiled for each type.
        if constexpr (std::is_same_v<T, Color>)
          return true;
        else
          return x == std::get<T>(b);
      },
      a);
}

// Player layers that have a source set; setPlayer and the destructor keep it in step.
int gLivePlayers = 0;
}  // namespace

uint64_t displayGeneration() { return gGeneration; }
void markDisplayChanged() { ++gGeneration; }

Layer::Layer() = default;

Layer::~Layer() {
  // Running animations end unfinished with their layer; ones kept for their fill value have
  // already reported.
  for (auto& r : animations_) {
    if (r.serial == 0) continue;
    if (r.anim && r.anim->completion) {
      auto done = r.anim->completion;
      // Posted with its own copy of the completion, so no outside code runs while the layer is
      // being destroyed.
      core::Queue::main().async([done] { done(false); });
    }
    if (r.epoch == detail::animationEpoch()) detail::setActiveAnimationCount(-1);
  }
  // Sublayers may have other owners and live on, so they must not keep a pointer to this freed
  // parent.
  for (auto& s : sublayers_) s->superlayer_ = nullptr;
}

core::Rect Layer::frame() const {
  // Points are moved so that the anchor is at the origin, then transformed about it, then moved to
  // position. Another order would turn or scale about the wrong point.
  core::AffineTransform toSuper =
      core::AffineTransform::makeTranslation(-bounds_.origin.x - anchorPoint_.x * bounds_.size.width,
                                             -bounds_.origin.y - anchorPoint_.y * bounds_.size.height)
          .concat(transform_)
          .concat(core::AffineTransform::makeTranslation(position_.x, position_.y));
  // Without a transform plain subtraction is enough: position (50, 50), anchor (0.5, 0.5) and size
  // 20 by 10 give origin (40, 45). The bounds origin cancels out.
  if (transform_.isIdentity())
    return core::Rect::make(position_.x - anchorPoint_.x * bounds_.size.width,
                            position_.y - anchorPoint_.y * bounds_.size.height, bounds_.size.width,
                            bounds_.size.height);
  return toSuper.apply(bounds_);
}

// The frame is not stored; it is split into a bounds size and a position. The bounds origin is
// kept, so scrolled content stays where it was.
void Layer::setFrame(const core::Rect& f0) {
  core::Rect f = f0;
  core::Size size = f.size;
  if (!transform_.isIdentity()) {
    // Undoes the transform to find the size before it: under a scale of 2, a frame 100 wide gives
    // bounds 50 wide. A flip or turn can make a side negative, hence the abs.
    core::Size s = transform_.invert().apply(size);
    size = {std::abs(s.width), std::abs(s.height)};
  }
  setBounds(core::Rect{bounds_.origin, size});
  setPosition({f.origin.x + anchorPoint_.x * f.size.width, f.origin.y + anchorPoint_.y * f.size.height});
}

// Runs after the field has its new value and gets the one shown before. Outside a block, on a
// layer without a view, or with actions disabled, the change simply takes effect at once.
void Layer::record(const std::string& keyPath, const AnimValue& before) {
  markDisplayChanged();
  detail::BlockContext* ctx = detail::currentBlock();
  if (!ctx || !view_ || Transaction::disableActions()) return;
  // Compares the old shown value with the new model value; when they are equal there is nothing to
  // animate.
  if (sameValue(before, modelValue(keyPath))) return;
  // The layer is held weakly, so a recorded change does not keep it alive.
  ctx->changes.push_back({weak_from_this(), keyPath, before});
}

// The order matters: the old value has to be read before the assignment. It is the presentation
// value, so a change in mid-animation goes on from the screen: a fade from 1 to 0 that is half way
// there hands over 0.5, not 0.
#define UI_LAYER_SETTER(KEY, FIELD, VALUE)     \
  do {                                         \
    AnimValue before = presentationValue(KEY); \
    FIELD = VALUE;                             \
    record(KEY, before);                       \
  } while (0)

void Layer::setBounds(const core::Rect& b) {
  // Must be compared before bounds_ is overwritten. Moving just the origin, as scrolling does,
  // asks for no layout.
  bool sized = b.size != bounds_.size;
  UI_LAYER_SETTER("bounds", bounds_, b);
  if (sized) needsLayout_ = true;
}
void Layer::setPosition(core::Point p) { UI_LAYER_SETTER("position", position_, p); }
// Position stays the same, so the frame moves: with a width of 100, going from 0.5 to 0 shifts it
// right by 50. The change is not recorded for animation.
void Layer::setAnchorPoint(core::Point a) {
  anchorPoint_ = a;
  markDisplayChanged();
}
void Layer::setTransform(const core::AffineTransform& t) { UI_LAYER_SETTER("transform", transform_, t); }
void Layer::setOpacity(double o) { UI_LAYER_SETTER("opacity", opacity_, o); }
void Layer::setHidden(bool h) {
  hidden_ = h;
  markDisplayChanged();
}
void Layer::setBackgroundColor(std::optional<Color> c) {
  AnimValue before = presentationValue("backgroundColor");
  backgroundColor_ = c;
  // Only a real colour is recorded. Clearing takes effect at once, since renderBody paints no
  // background without a model colour, even if an animation is running on it.
  if (c)
    record("backgroundColor", before);
  else
    markDisplayChanged();
}
void Layer::setCornerRadius(double r) { UI_LAYER_SETTER("cornerRadius", cornerRadius_, r); }
void Layer::setMasksToBounds(bool m) {
  masksToBounds_ = m;
  markDisplayChanged();
}
void Layer::setBorderWidth(double w) { UI_LAYER_SETTER("borderWidth", borderWidth_, w); }
void Layer::setBorderColor(Color c) {
  borderColor_ = c;
  markDisplayChanged();
}
void Layer::setShadowColor(std::optional<Color> c) {
  shadowColor_ = c;
  markDisplayChanged();
}
void Layer::setShadowOpacity(double o) { UI_LAYER_SETTER("shadowOpacity", shadowOpacity_, o); }
void Layer::setShadowRadius(double r) {
  shadowRadius_ = r;
  markDisplayChanged();
}
void Layer::setShadowOffset(core::Size s) {
  shadowOffset_ = s;
  markDisplayChanged();
}
void Layer::setShadowPath(std::optional<BezierPath> p) {
  shadowPath_ = std::move(p);
  markDisplayChanged();
}
void Layer::setContents(std::shared_ptr<Image> image) {
  contents_ = std::move(image);
  markDisplayChanged();
}
void Layer::setContentsGravity(ContentsGravity g) {
  contentsGravity_ = g;
  markDisplayChanged();
}
void Layer::setMagnificationFilter(MagnificationFilter f) {
  magnificationFilter_ = f;
  markDisplayChanged();
}
void Layer::setMask(std::shared_ptr<Layer> mask) {
  mask_ = std::move(mask);
  markDisplayChanged();
}
// A layer has no dirty flag of its own here; the request just raises the shared counter.
void Layer::setNeedsDisplay() { markDisplayChanged(); }
void Layer::layoutSublayers() {}

// Tree ---------------------------------------------------------------------------------------

void Layer::addSublayer(std::shared_ptr<Layer> layer) { insertSublayer(std::move(layer), sublayers_.size()); }

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index) {
  if (!layer || layer.get() == this) return;
  auto keep = layer;
  if (layer->superlayer_ == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    size_t old = size_t(it - sublayers_.begin());
    sublayers_.erase(it);
    // The index counts places before the removal. In [A, B, C], moving A to 2 becomes 1 once A is
    // out and gives [B, A, C].
    if (old < index) --index;
  } else {
    layer->removeFromSuperlayer();
  }
  // An index past the end means on top.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + long(index), layer);
  layer->superlayer_ = this;
  markDisplayChanged();
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  // An unknown sibling gives index 0, the bottom of the stack.
  size_t index = it == sublayers_.end() ? 0 : size_t(it - sublayers_.begin());
  if (layer && layer->superlayer_ == this) {
    auto cur = std::find(sublayers_.begin(), sublayers_.end(), layer);
    if (size_t(cur - sublayers_.begin()) < index) {
      // Moving forward: the sibling's index shifts down by one once we are taken out.
      insertSublayer(layer, index);
      return;
    }
  }
  insertSublayer(std::move(layer), index);
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
  // An unknown sibling means the top. Naming the layer itself leaves it in place, because
  // insertSublayer takes the extra one off again.
  size_t index = it == sublayers_.end() ? sublayers_.size() : size_t(it - sublayers_.begin()) + 1;
  insertSublayer(std::move(layer), index);
}

void Layer::removeFromSuperlayer() {
  Layer* super = superlayer_;
  if (!super) return;
  // The parent's list may hold the last reference, so this one keeps the layer alive until the
  // function is done.
  auto self = shared_from_this();
  auto& subs = super->sublayers_;
  subs.erase(std::remove(subs.begin(), subs.end(), self), subs.end());
  superlayer_ = nullptr;
  markDisplayChanged();
}

// Layers that belong to a view stay, in their old order; the others are detached.
void Layer::removeAllSublayers() {
  std::vector<std::shared_ptr<Layer>> keep;
  for (auto& s : sublayers_) {
    if (s->view_)
      keep.push_back(s);
    else
      s->superlayer_ = nullptr;
  }
  sublayers_ = std::move(keep);
  markDisplayChanged();
}

void Layer::setSublayers(std::vector<std::shared_ptr<Layer>> layers) {
  // The links back have to be cleared before the list is emptied. A layer found in both the old
  // and the new list would otherwise still name this parent, and insertSublayer would look for it
  // where it no longer is. View layers are detached here too.
  for (auto& s : sublayers_) s->superlayer_ = nullptr;
  sublayers_.clear();
  for (auto& l : layers) addSublayer(l);
}

// Animations ---------------------------------------------------------------------------------

void Layer::addAnimation(std::shared_ptr<Animation> anim, const std::string& key0) {
  if (!anim) return;
  // Works on its own copy, so the begin time filled in below does not reach the caller's object.
  auto a = anim->copy();
  double t = now();
  if (a->beginTime <= 0) a->beginTime = t;
  // An unnamed animation takes its key from the serial it is about to get, so unnamed ones run
  // side by side instead of replacing each other.
  std::string key = key0.empty() ? "anim-" + std::to_string(gSerial + 1) : key0;
  for (auto& r : animations_)
    if (r.key == key) {
      finish(r.serial, false);
      break;
    }
  uint64_t serial = ++gSerial;
  detail::animationAdded(a);
  detail::setActiveAnimationCount(+1);
  animations_.push_back({key, a, serial, detail::animationEpoch()});
  markDisplayChanged();
  double total = a->activeDuration();
  // An endless animation gets no timer; it ends by removal, by replacement or with its layer.
  if (std::isfinite(total)) {
    std::weak_ptr<Layer> weak = weak_from_this();
    // The delay includes a start still to come: 2 s ahead with 3 s of running gives 5 s, and one
    // already over gets 0. The timer holds the layer weakly and carries the serial, so if the
    // animation has been removed by then, finish finds nothing and returns.
    core::Queue::main().asyncAfter(std::max(0.0, a->beginTime + total - t), [weak, serial] {
      if (auto self = weak.lock()) self->finish(serial, true);
    });
  }
}

// Ends one animation, found by serial because its key may belong to a newer one by now.
void Layer::finish(uint64_t serial, bool finished) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& r) { return r.serial == serial; });
  if (it == animations_.end()) return;
  // Taken out first, since erasing the record below makes the iterator invalid.
  auto anim = it->anim;
  // The active count is lowered only if the epoch is still the one in which the animation was
  // added.
  bool counted = it->epoch == detail::animationEpoch();
  bool keep = finished && !anim->removedOnCompletion;
  if (keep)
    it->serial = 0;  // stays for its fill value; no longer running
  else
    animations_.erase(it);
  if (counted) detail::setActiveAnimationCount(-1);
  markDisplayChanged();
  // The completion comes last, when list and count are settled, because it may add or remove
  // animations on this layer. A natural end calls it directly; a cancelled one is posted, so code
  // that removes or replaces an animation is not called back in the middle of its work.
  if (!anim->completion) return;
  if (finished)
    anim->completion(true);
  else {
    auto done = anim->completion;
    core::Queue::main().async([done] { done(false); });
  }
}

void Layer::removeAnimation(const std::string& key) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& r) { return r.key == key; });
  if (it == animations_.end()) return;
  // Kept for its fill value only: it has already reported and left the active count, so it is just
  // erased.
  if (it->serial == 0) {
    animations_.erase(it);
    markDisplayChanged();
    return;
  }
  finish(it->serial, false);
}

// Each pass erases the first record, since a cancelled animation is not kept for its fill value,
// so the loop comes to an end.
void Layer::removeAllAnimations() {
  while (!animations_.empty()) removeAnimation(animations_.front().key);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
  for (auto& r : animations_)
    if (r.key == key) return r.anim;
  return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& r : animations_) keys.push_back(r.key);
  return keys;
}

AnimValue Layer::modelValue(const std::string& key) const {
  if (key == "position") return position_;
  if (key == "bounds") return bounds_;
  if (key == "opacity") return opacity_;
  if (key == "transform") return transform_;
  if (key == "cornerRadius") return cornerRadius_;
  // No background counts as clear, so a fade always has a colour to start from.
  if (key == "backgroundColor") return backgroundColor_.value_or(Color::clearColor());
  if (key == "borderWidth") return borderWidth_;
  if (key == "shadowOpacity") return shadowOpacity_;
  // These keys exist on shape layers only; elsewhere they read as 0.0, like any key not listed.
  if (auto* s = dynamic_cast<const ShapeLayer*>(this)) {
    if (key == "strokeEnd") return s->strokeEnd();
    if (key == "strokeStart") return s->strokeStart();
    if (key == "lineWidth") return s->lineWidth();
  }
  return 0.0;
}

namespace {
// Reads or writes the part of a value that a sub-key path names.
std::optional<AnimValue> subGet(const AnimValue& v, std::string_view sub) {
  if (auto* p = std::get_if<core::Point>(&v)) {
    if (sub == "x") return p->x;
    if (sub == "y") return p->y;
  }
  if (auto* r = std::get_if<core::Rect>(&v)) {
    if (sub == "size") return r->size;
    if (sub == "origin") return r->origin;
    if (sub == "size.width") return r->size.width;
    if (sub == "size.height") return r->size.height;
  }
  if (auto* t = std::get_if<core::AffineTransform>(&v)) {
    // The length of the transformed x axis. For a scale of 2 turned by 90 degrees, a is 0 and b is
    // 2: the scale reads 2 and the angle atan2(2, 0), which is 90 degrees.
    if (sub == "scale" || sub == "scale.x") return std::hypot(t->a, t->b);
    if (sub == "scale.y") return std::hypot(t->c, t->d);
    if (sub == "rotation" || sub == "rotation.z") return std::atan2(t->b, t->a);
    if (sub == "translation.x") return t->tx;
    if (sub == "translation.y") return t->ty;
  }
  // A part that the value does not have; presentationValue then skips that animation.
  return std::nullopt;
}
void subSet(AnimValue& v, std::string_view sub, const AnimValue& part) {
  auto num = [&] { return std::holds_alternative<double>(part) ? std::get<double>(part) : 0.0; };
  if (auto* p = std::get_if<core::Point>(&v)) {
    if (sub == "x") p->x = num();
    if (sub == "y") p->y = num();
  } else if (auto* r = std::get_if<core::Rect>(&v)) {
    if (sub == "size" && std::holds_alternative<core::Size>(part)) r->size = std::get<core::Size>(part);
    if (sub == "origin" && std::holds_alternative<core::Point>(part)) r->origin = std::get<core::Point>(part);
    if (sub == "size.width") r->size.width = num();
    if (sub == "size.height") r->size.height = num();
  } else if (auto* t = std::get_if<core::AffineTransform>(&v)) {
    // Takes the matrix apart, replaces the named part and builds it again. Setting scale.x to 3 on
    // a layer turned by 90 degrees keeps the turn. Skew is not carried over.
    double sx = std::hypot(t->a, t->b), sy = std::hypot(t->c, t->d), rot = std::atan2(t->b, t->a);
    if (sub == "scale") sx = sy = num();
    if (sub == "scale.x") sx = num();
    if (sub == "scale.y") sy = num();
    if (sub == "rotation" || sub == "rotation.z") rot = num();
    double tx = t->tx, ty = t->ty;
    if (sub == "translation.x") tx = num();
    if (sub == "translation.y") ty = num();
    // Scale comes before rotation, so that the axis lengths and the angle read back as they were
    // set, even with unequal scales.
    core::AffineTransform n = core::AffineTransform::makeScale(sx, sy).concat(core::AffineTransform::makeRotation(rot));
    // Translation is written in directly, so a new scale or angle does not move it.
    n.tx = tx;
    n.ty = ty;
    *t = n;
  }
}
}  // namespace

// Lays the animations over the model value in the order they were added, each starting from what
// the one before left. One that gives no value for this time changes nothing.
AnimValue Layer::presentationValue(const std::string& key) const {
  AnimValue v = modelValue(key);
  if (animations_.empty()) return v;
  double t = now();
  for (auto& r : animations_) {
    const std::string& k = r.anim->keyPath;
    if (k == key) {
      if (auto nv = r.anim->valueAt(t, v)) v = *nv;
    } else if (k.size() > key.size() && k.compare(0, key.size(), key) == 0 && k[key.size()] == '.') {
      // For the key transform, the path transform.rotation.z leaves rotation.z. Just that part is
      // read, animated and written back, so animations of the scale and of the rotation can run
      // together.
      std::string_view sub = std::string_view(k).substr(key.size() + 1);
      auto part = subGet(v, sub);
      if (!part) continue;
      if (auto nv = r.anim->valueAt(t, *part)) subSet(v, sub, *nv);
    }
  }
  return v;
}

// An animation may produce a value of another type; the model position is used then. The three
// readers below do the same.
core::Point Layer::presentationPosition() const {
  auto v = presentationValue("position");
  return std::holds_alternative<core::Point>(v) ? std::get<core::Point>(v) : position_;
}
core::Rect Layer::presentationBounds() const {
  auto v = presentationValue("bounds");
  return std::holds_alternative<core::Rect>(v) ? std::get<core::Rect>(v) : bounds_;
}
double Layer::presentationOpacity() const {
  auto v = presentationValue("opacity");
  return std::holds_alternative<double>(v) ? std::get<double>(v) : opacity_;
}
core::AffineTransform Layer::presentationTransform() const {
  auto v = presentationValue("transform");
  return std::holds_alternative<core::AffineTransform>(v) ? std::get<core::AffineTransform>(v) : transform_;
}

// Geometry -----------------------------------------------------------------------------------

core::AffineTransform Layer::transformToRoot() const {
  // Built from model values, so converted points do not follow a running animation.
  core::AffineTransform toSuper =
      core::AffineTransform::makeTranslation(-bounds_.origin.x - anchorPoint_.x * bounds_.size.width,
                                             -bounds_.origin.y - anchorPoint_.y * bounds_.size.height)
          .concat(transform_)
          .concat(core::AffineTransform::makeTranslation(position_.x, position_.y));
  if (!superlayer_) return toSuper;
  return toSuper.concat(superlayer_->transformToRoot());
}

// Goes up to the root and down again, so neither layer has to contain the other, but they need a
// common root. A null target means root coordinates.
core::Point Layer::convertPointToLayer(core::Point p, const Layer* to) const {
  core::Point root = transformToRoot().apply(p);
  if (!to) return root;
  return to->transformToRoot().invert().apply(root);
}

core::Point Layer::convertPointFromLayer(core::Point p, const Layer* from) const {
  core::Point root = from ? from->transformToRoot().apply(p) : p;
  return transformToRoot().invert().apply(root);
}

// Rendering ----------------------------------------------------------------------------------

void Layer::renderInContext(cairo_t* cr) const {
  if (hidden_ || !cr) return;
  // An animated opacity can overshoot, so it is held to 0 to 1. At 0 the whole subtree is skipped.
  double op = std::clamp(presentationOpacity(), 0.0, 1.0);
  if (op <= 0) return;
  core::Rect b = presentationBounds();
  core::Point pos = presentationPosition();
  core::AffineTransform t = presentationTransform();
  cairo_save(cr);
  cairo_translate(cr, pos.x, pos.y);
  cairo_matrix_t m = toCairo(t);
  cairo_transform(cr, &m);
  // Cairo applies the newest transform to points first, so the steps stand in the reverse order of
  // those in frame().
  cairo_translate(cr, -anchorPoint_.x * b.size.width - b.origin.x, -anchorPoint_.y * b.size.height - b.origin.y);
  // Content and mask are drawn into groups of their own, and the mask's alpha decides how much
  // content shows. A third group holds the outcome, so that opacity is applied once to the whole.
  if (mask_) {
    cairo_push_group(cr);
    renderBody(cr);
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    mask_->renderInContext(cr);
    cairo_pattern_t* maskPattern = cairo_pop_group(cr);
    cairo_push_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, maskPattern);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, op);
    cairo_pattern_destroy(content);
    cairo_pattern_destroy(maskPattern);
  } else if (op < 1) {
    // Grouped so that the subtree fades as one picture; otherwise overlapping sublayers would show
    // through each other.
    cairo_push_group(cr);
    renderBody(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, op);
  } else {
    renderBody(cr);
  }
  cairo_restore(cr);
}

// Paints with the bounds' corner at (0, 0) and leaves out this layer's own position, transform,
// opacity, mask and hidden flag. Sublayers still apply theirs.
void Layer::renderInOwnSpace(cairo_t* cr) const {
  if (!cr) return;
  core::Rect b = presentationBounds();
  cairo_save(cr);
  cairo_translate(cr, -b.origin.x, -b.origin.y);
  renderBody(cr);
  cairo_restore(cr);
}

std::shared_ptr<BezierPath> Layer::clipPath() const {
  core::Rect b = presentationBounds();
  double r = std::get<double>(presentationValue("cornerRadius"));
  return std::make_shared<BezierPath>(BezierPath::withRoundedRect(b, r));
}

void Layer::drawShadow(cairo_t* cr, const core::Rect& b, double radius) const {
  double so = std::get<double>(presentationValue("shadowOpacity"));
  if (so <= 0 || !shadowColor_) return;
  BezierPath shape = shadowPath_ ? *shadowPath_ : BezierPath::withRoundedRect(b, radius);
  Color c = shadowColor_->resolved();
  cairo_save(cr);
  cairo_translate(cr, shadowOffset_.width, shadowOffset_.height);
  // A blur by rings of fading strokes around the shape.
  int steps = std::max(1, int(std::ceil(shadowRadius_)));
  double total = c.alpha * so;
  for (int i = steps; i >= 1; --i) {
    // Half of each stroke lies outside the shape. With radius 4 the widths are 8, 6, 4 and 2,
    // reaching 4, 3, 2 and 1 points out: all four overlap near the edge and just one is left at
    // the rim, which makes the fade.
    double w = 2.0 * shadowRadius_ * i / steps;
    cairo_new_path(cr);
    shape.addToContext(cr);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, total / (steps + 1));
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  shape.addToContext(cr);
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, total * 0.5);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Layer::renderBody(cairo_t* cr) const {
  core::Rect b = presentationBounds();
  double radius = std::get<double>(presentationValue("cornerRadius"));
  // Painted before the clip, which would cut off the part of the shadow outside the bounds.
  drawShadow(cr, b, radius);
  cairo_save(cr);
  if (masksToBounds_) {
    // Cairo's path is not part of the saved state, so each shape starts by clearing what may be
    // left of the last one.
    cairo_new_path(cr);
    BezierPath::withRoundedRect(b, radius).addToContext(cr);
    cairo_clip(cr);
  }
  if (backgroundColor_) {
    AnimValue bg = presentationValue("backgroundColor");
    Color c = std::holds_alternative<Color>(bg) ? std::get<Color>(bg) : *backgroundColor_;
    if (!c.isClear()) {
      cairo_new_path(cr);
      BezierPath::withRoundedRect(b, radius).addToContext(cr);
      if (c.isPattern()) {
        // The shape becomes a clip, so that the shift below moves just the pattern, which then
        // starts at the layer's corner.
        cairo_save(cr);
        cairo_clip(cr);
        cairo_translate(cr, b.origin.x, b.origin.y);
        setSourceColor(cr, c);
        cairo_paint(cr);
        cairo_restore(cr);
      } else {
        setSourceColor(cr, c);
        cairo_fill(cr);
      }
    }
  }
  if (contents_) {
    core::Size cs = contents_->size();
    ContentMode mode = ContentMode::ScaleToFill;
    switch (contentsGravity_) {
      case ContentsGravity::Center:
        mode = ContentMode::Center;
        break;
      case ContentsGravity::Top:
        mode = ContentMode::Top;
        break;
      case ContentsGravity::Bottom:
        mode = ContentMode::Bottom;
        break;
      case ContentsGravity::Left:
        mode = ContentMode::Left;
        break;
      case ContentsGravity::Right:
        mode = ContentMode::Right;
        break;
      case ContentsGravity::TopLeft:
        mode = ContentMode::TopLeft;
        break;
      case ContentsGravity::TopRight:
        mode = ContentMode::TopRight;
        break;
      case ContentsGravity::BottomLeft:
        mode = ContentMode::BottomLeft;
        break;
      case ContentsGravity::BottomRight:
        mode = ContentMode::BottomRight;
        break;
      case ContentsGravity::Resize:
        mode = ContentMode::ScaleToFill;
        break;
      case ContentsGravity::ResizeAspect:
        mode = ContentMode::ScaleAspectFit;
        break;
      case ContentsGravity::ResizeAspectFill:
        mode = ContentMode::ScaleAspectFill;
        break;
    }
    core::Rect r = rectForContentMode(mode, b, cs);
    cairo_save(cr);
    // Centred or aspect-filled contents can be larger than the bounds. This clip is square;
    // rounded corners need masksToBounds.
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_clip(cr);
    contents_->drawInRect(cr, r, 1.0, std::nullopt, magnificationFilter_ == MagnificationFilter::Nearest);
    cairo_restore(cr);
  }
  drawContents(cr);
  for (const auto& s : sublayers_) s->renderInContext(cr);
  // Drops the clip. The border comes after this, so it lies above the sublayers.
  cairo_restore(cr);
  double bw = std::get<double>(presentationValue("borderWidth"));
  if (bw > 0) {
    cairo_new_path(cr);
    // Moved in by half the width, so the stroke stays inside the bounds: width 4 and radius 10
    // give an inset of 2 and a radius of 8. If the inset leaves nothing, the full bounds are used.
    BezierPath::withRoundedRect(b.insetBy(bw / 2, bw / 2).isNull() ? b : b.insetBy(bw / 2, bw / 2),
                                std::max(0.0, radius - bw / 2))
        .addToContext(cr);
    setSourceColor(cr, borderColor_);
    cairo_set_line_width(cr, bw);
    cairo_stroke(cr);
  }
}

void Layer::drawContents(cairo_t* cr) const {
  if (view_) view_->drawLayerContents(cr, presentationBounds());
}

// Gradient -----------------------------------------------------------------------------------

void GradientLayer::setColors(std::vector<Color> c) {
  colors_ = std::move(c);
  markDisplayChanged();
}
void GradientLayer::setLocations(std::vector<double> l) {
  locations_ = std::move(l);
  markDisplayChanged();
}
void GradientLayer::setStartPoint(core::Point p) {
  startPoint_ = p;
  markDisplayChanged();
}
void GradientLayer::setEndPoint(core::Point p) {
  endPoint_ = p;
  markDisplayChanged();
}

void GradientLayer::drawContents(cairo_t* cr) const {
  if (colors_.empty()) {
    Layer::drawContents(cr);
    return;
  }
  core::Rect b = presentationBounds();
  // Start and end are fractions of the bounds: x = 0.5 in a layer 100 wide lies 50 points in.
  double x0 = b.origin.x + startPoint_.x * b.size.width, y0 = b.origin.y + startPoint_.y * b.size.height;
  double x1 = b.origin.x + endPoint_.x * b.size.width, y1 = b.origin.y + endPoint_.y * b.size.height;
  cairo_pattern_t* pat;
  // A radial gradient grows from the start point to a circle through the end point.
  if (type == GradientType::Radial)
    pat = cairo_pattern_create_radial(x0, y0, 0, x0, y0, std::hypot(x1 - x0, y1 - y0));
  else
    pat = cairo_pattern_create_linear(x0, y0, x1, y1);
  size_t n = colors_.size();
  for (size_t i = 0; i < n; ++i) {
    // Locations count only when there is one for each colour. Otherwise the colours are spread
    // evenly, three of them at 0, 0.5 and 1; a single colour sits at 0, which avoids dividing by
    // zero.
    double loc = locations_.size() == n ? locations_[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
    Color c = colors_[i].resolved();
    cairo_pattern_add_color_stop_rgba(pat, loc, c.red, c.green, c.blue, c.alpha);
  }
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo_save(cr);
  cairo_new_path(cr);
  // A gradient fills the rounded shape only when clipping, like a layer's contents.
  cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
  cairo_set_source(cr, pat);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pat);
  // The view's own drawing goes over the gradient.
  Layer::drawContents(cr);
}

// Shape --------------------------------------------------------------------------------------

void ShapeLayer::setPath(std::optional<BezierPath> p) {
  path_ = std::move(p);
  markDisplayChanged();
}
void ShapeLayer::setFillColor(std::optional<Color> c) {
  fillColor_ = c;
  markDisplayChanged();
}
void ShapeLayer::setStrokeColor(std::optional<Color> c) {
  strokeColor_ = c;
  markDisplayChanged();
}
void ShapeLayer::setLineWidth(double w) {
  AnimValue before = presentationValue("lineWidth");
  lineWidth_ = w;
  record("lineWidth", before);
}
void ShapeLayer::setLineCap(LineCap c) {
  lineCap_ = c;
  markDisplayChanged();
}
void ShapeLayer::setLineJoin(LineJoin j) {
  lineJoin_ = j;
  markDisplayChanged();
}
void ShapeLayer::setStrokeStart(double s) {
  AnimValue before = presentationValue("strokeStart");
  strokeStart_ = s;
  record("strokeStart", before);
}
void ShapeLayer::setStrokeEnd(double e) {
  AnimValue before = presentationValue("strokeEnd");
  strokeEnd_ = e;
  record("strokeEnd", before);
}

void ShapeLayer::drawContents(cairo_t* cr) const {
  // The view's own drawing goes under the shape.
  Layer::drawContents(cr);
  if (!path_ || path_->isEmpty()) return;
  cairo_save(cr);
  if (fillColor_ && !fillColor_->isClear()) {
    cairo_new_path(cr);
    path_->addToContext(cr);
    cairo_set_fill_rule(cr, fillRule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSourceColor(cr, *fillColor_);
    cairo_fill(cr);
  }
  double lw = std::get<double>(presentationValue("lineWidth"));
  if (strokeColor_ && !strokeColor_->isClear() && lw > 0) {
    double s = std::get<double>(presentationValue("strokeStart"));
    double e = std::get<double>(presentationValue("strokeEnd"));
    cairo_new_path(cr);
    // Only the stroke is trimmed to this range; the fill above uses the whole path.
    path_->addPartialToContext(cr, s, e);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, lineCap_ == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : lineCap_ == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                         : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, lineJoin_ == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : lineJoin_ == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                           : CAIRO_LINE_JOIN_MITER);
    // The dash stays set in the context until the cairo_restore below, which keeps it out of later
    // drawing.
    if (!lineDashPattern.empty()) cairo_set_dash(cr, lineDashPattern.data(), int(lineDashPattern.size()), 0);
    setSourceColor(cr, *strokeColor_);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Player -------------------------------------------------------------------------------------

PlayerLayer::~PlayerLayer() {
  // Takes this layer off the count if it still has a source.
  if (player_) --gLivePlayers;
}

int livePlayerLayerCount() { return gLivePlayers; }

void PlayerLayer::setPlayer(std::shared_ptr<VideoFrameSource> p) {
  // Must run before player_ changes: a first source adds 1, clearing it takes 1 off, and swapping
  // one source for another adds 0.
  gLivePlayers += int(bool(p)) - int(bool(player_));
  player_ = std::move(p);
  markDisplayChanged();
}
void PlayerLayer::setVideoGravity(VideoGravity g) {
  gravity_ = g;
  markDisplayChanged();
}

void PlayerLayer::drawContents(cairo_t* cr) const {
  Layer::drawContents(cr);
  if (!player_) return;
  auto frame = player_->currentFrameImage();
  // With no frame to show, what Layer drew stays visible.
  if (!frame) return;
  core::Rect b = presentationBounds();
  ContentMode mode = gravity_ == VideoGravity::Resize             ? ContentMode::ScaleToFill
                     : gravity_ == VideoGravity::ResizeAspectFill ? ContentMode::ScaleAspectFill
                                                                  : ContentMode::ScaleAspectFit;
  cairo_save(cr);
  // An aspect-filled frame is larger than the bounds on one side unless the proportions match, so
  // the excess is cut off.
  cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
  cairo_clip(cr);
  frame->drawInRect(cr, rectForContentMode(mode, b, frame->size()));
  cairo_restore(cr);
}

}  // namespace ui

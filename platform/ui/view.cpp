/*
 * Implements a view tree in which each view mirrors its geometry and order into a Layer, keeping
 * subviews_ and the layer's sublayers in step. Views enter and leave the tree through
 * insertSubview() and removeFromSuperview(), which also carry the window pointer down the subtree
 * and call the move hooks. Size changes resize subviews by their masks and mark the view, and
 * layoutPass() later walks the tree from parents to children. The animate functions run a block
 * with a BlockContext pushed, then commitBlock() turns the recorded changes into layer animations
 * that share one completion.
 */
#include "platform/ui/view.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/application.h"
#include "platform/core/clock.h"
#include "platform/core/queue.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

View::View() : View(Layer::make(), core::Rect{}) {}
View::View(const core::Rect& frame) : View(Layer::make(), frame) {}

View::View(std::shared_ptr<Layer> layer, const core::Rect& frame) : layer_(std::move(layer)) {
  if (!layer_) layer_ = Layer::make();
  layer_->setOwningView(this);
  layer_->setFrame(frame);
}

View::~View() {
  // The layer, recognisers and subviews are shared and may outlive this view, so their raw
  // pointers back to it are cleared here.
  if (layer_) layer_->setOwningView(nullptr);
  for (auto& g : gestureRecognizers_) g->attachToView(nullptr);
  for (auto& s : subviews_) {
    s->superview_ = nullptr;
    s->clearWindow();
  }
}

void View::clearWindow() {
  window_ = nullptr;
  for (auto& s : subviews_) s->clearWindow();
}

// Geometry -----------------------------------------------------------------------------------

void View::setFrame(const core::Rect& f) {
  core::Size old = bounds().size;
  layer_->setFrame(f);
  // A pure move leaves the bounds size alone and so triggers no layout. The test reads bounds()
  // rather than f because the layer decides how a frame maps to bounds.
  if (bounds().size != old) {
    setNeedsLayout();
    resizeSubviews(old);
  }
}

void View::setBounds(const core::Rect& b) {
  core::Size old = bounds().size;
  layer_->setBounds(b);
  if (b.size != old) {
    setNeedsLayout();
    resizeSubviews(old);
  }
}

void View::setCenter(core::Point c) { layer_->setPosition(c); }
void View::setTransform(const core::AffineTransform& t) { layer_->setTransform(t); }
void View::setAlpha(double a) { layer_->setOpacity(a); }
void View::setHidden(bool h) { layer_->setHidden(h); }
void View::setBackgroundColor(std::optional<Color> c) { layer_->setBackgroundColor(c); }
void View::setContentMode(ContentMode m) {
  contentMode_ = m;
  setNeedsDisplay();
}

Color View::tintColor() const {
  if (tintColor_) return *tintColor_;
  if (superview_) return superview_->tintColor();
  return Color::systemBlueColor();
}
void View::setTintColor(std::optional<Color> c) {
  tintColor_ = c;
  setNeedsDisplay();
}

// Works out each subview's margins against the old size, then spreads the change on each axis over
// its flexible parts. With old width 100, new width 140, left 20, width 60 and right 20, and width
// and right margin flexible, the sum is 80: width gains 40 * 60 / 80 = 30 and the right margin 10,
// so the subview ends at left 20, width 90.
void View::resizeSubviews(core::Size old) {
  if (!autoresizesSubviews) return;
  core::Size now = bounds().size;
  for (auto& s : subviews_) {
    uint32_t m = s->autoresizingMask_;
    if (m == AutoresizingNone) continue;
    core::Rect f = s->frame();
    auto distribute = [](double delta, bool flexA, bool flexB, bool flexC, double& a, double& b, double& c) {
      int n = int(flexA) + int(flexB) + int(flexC);
      // With nothing flexible on this axis the origin and size stay as they were, which pins the
      // subview to the left or top.
      if (n == 0 || delta == 0) return;
      double sum = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
      // Flexible parts share the change in proportion to their size (equally when all are 0).
      auto share = [&](double v) { return sum > 0 ? delta * v / sum : delta / n; };
      double da = flexA ? share(a) : 0, db = flexB ? share(b) : 0, dc = flexC ? share(c) : 0;
      a += da;
      b += db;
      c += dc;
    };
    double left = f.origin.x, width = f.size.width, right = old.width - f.origin.x - f.size.width;
    distribute(now.width - old.width, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, left, width,
               right);
    double top = f.origin.y, height = f.size.height, bottom = old.height - f.origin.y - f.size.height;
    distribute(now.height - old.height, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, top,
               height, bottom);
    s->setFrame(core::Rect::make(left, top, width, height));
  }
}

// Tags ---------------------------------------------------------------------------------------

std::shared_ptr<View> View::viewWithTag(int tag) {
  // Tags start at 0, so searching for 0 finds the first view never given a tag, which may be this
  // one.
  if (tag_ == tag) return shared_from_this();
  for (auto& s : subviews_)
    if (auto v = s->viewWithTag(tag)) return v;
  return nullptr;
}

std::shared_ptr<View> View::subviewWithTag(int tag) const {
  for (auto& s : subviews_)
    if (s->tag_ == tag) return s;
  return nullptr;
}

// Hierarchy ----------------------------------------------------------------------------------

Window* View::window() const { return window_; }

// Passes a window change down the subtree: willMoveToWindow() runs while window_ is still the old
// one, parents before children, and didMoveToWindow() once the subviews have moved, children
// before parents. The loop uses a copy, since a hook may add or remove subviews.
void View::moveToWindow(Window* w) {
  if (window_ == w) return;
  Window* old = window_;
  willMoveToWindow(w);
  window_ = w;
  auto subs = subviews_;
  for (auto& s : subs) s->moveToWindow(w);
  didMoveToWindow();
  if (controller_) controller_->viewMovedToWindow(old, w);
}

// Layers without a view can sit among the sublayers, so the two indexes can differ: with sublayers
// X, A, B and subviews A, B, index 1 maps to 2. Past the last subview it gives the end of the
// sublayers.
size_t View::layerIndexForSubviewIndex(size_t index) const {
  if (index >= subviews_.size()) return layer_->sublayers().size();
  const Layer* target = subviews_[index]->layer_.get();
  const auto& subs = layer_->sublayers();
  for (size_t i = 0; i < subs.size(); ++i)
    if (subs[i].get() == target) return i;
  return subs.size();
}

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
  // The isDescendantOfView() test refuses an ancestor as a subview, which would make a cycle.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  auto keep = view;
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    size_t old = size_t(it - subviews_.begin());
    subviews_.erase(it);
    // Erasing shifted later entries down by one: moving A to index 2 in A, B, C uses index 1 and
    // gives B, A, C, so A still lands before C. This path only reorders and calls no move hooks.
    if (old < index) --index;
    index = std::min(index, subviews_.size());
    size_t li = layerIndexForSubviewIndex(index);
    subviews_.insert(subviews_.begin() + long(index), view);
    layer_->insertSublayer(view->layer_, li);
    return;
  }
  view->willMoveToSuperview(this);
  if (view->superview_) view->removeFromSuperview();
  index = std::min(index, subviews_.size());
  size_t li = layerIndexForSubviewIndex(index);
  subviews_.insert(subviews_.begin() + long(index), view);
  view->superview_ = this;
  layer_->insertSublayer(view->layer_, li);
  // Only now, with the superview and layer links in place, do the window hooks run, so they see
  // the view in its new spot.
  view->moveToWindow(window_);
  view->didMoveToSuperview();
  didAddSubview(view.get());
  view->setNeedsLayout();
  setNeedsLayout();
}

void View::addSubview(std::shared_ptr<View> view) {
  if (view && view->superview_ == this) {
    bringSubviewToFront(view.get());
    return;
  }
  insertSubview(std::move(view), subviews_.size());
}

// An unknown sibling puts the view at the back, index 0; insertSubviewAbove() puts it at the front
// instead.
void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  insertSubview(std::move(view), it == subviews_.end() ? 0 : size_t(it - subviews_.begin()));
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  insertSubview(std::move(view), it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
  View* super = superview_;
  if (!super) return;
  // Holds the view through the rest of the method, as the superview's list may own the last other
  // reference.
  auto self = shared_from_this();
  detail::dropConstraintsToSurroundings(*this);
  super->willRemoveSubview(this);
  willMoveToSuperview(nullptr);
  auto& subs = super->subviews_;
  subs.erase(std::remove(subs.begin(), subs.end(), self), subs.end());
  superview_ = nullptr;
  layer_->removeFromSuperlayer();
  moveToWindow(nullptr);
  didMoveToSuperview();
  super->setNeedsLayout();
}

void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto v = *it;
  subviews_.erase(it);
  subviews_.push_back(v);
  layer_->addSublayer(v->layer_);
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  auto v = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), v);
  layer_->insertSublayer(v->layer_, 0);
}

void View::exchangeSubview(size_t a, size_t b) {
  if (a >= subviews_.size() || b >= subviews_.size() || a == b) return;
  const auto& subs = layer_->sublayers();
  // Swaps the two layers in place and leaves others where they are: sublayers A, X, B with a bare
  // layer X become B, X, A. The order is built in a copy because subs refers to the layer's own
  // list.
  auto ia = std::find(subs.begin(), subs.end(), subviews_[a]->layer_);
  auto ib = std::find(subs.begin(), subs.end(), subviews_[b]->layer_);
  if (ia != subs.end() && ib != subs.end()) {
    std::vector<std::shared_ptr<Layer>> order = subs;
    std::swap(order[size_t(ia - subs.begin())], order[size_t(ib - subs.begin())]);
    layer_->setSublayers(std::move(order));
  }
  std::swap(subviews_[a], subviews_[b]);
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

// Layout -------------------------------------------------------------------------------------

void View::setNeedsLayout() {
  needsLayout_ = true;
  markDisplayChanged();
}

void View::layoutIfNeeded() {
  // Lay out from the top-most marked ancestor down, as the platform does.
  layoutPass();
}

void View::layoutPass() {
  auto keep = shared_from_this();
  if (needsLayout_) {
    // Cleared before the work, so a setNeedsLayout() made during layout survives until the next
    // pass.
    needsLayout_ = false;
    ViewController* c = controller_;
    if (c) c->viewWillLayoutSubviews();
    detail::solveConstraints(*this);
    layoutSubviews();
    layoutSublayersOfLayer(*layer_);
    if (c) c->viewDidLayoutSubviews();
  }
  // Subviews are visited even when this view was not marked, since a marked view may sit deeper.
  // The copy guards the loop against hooks that change the list.
  auto subs = subviews_;
  for (auto& s : subs) s->layoutPass();
}

core::Size View::sizeThatFits(core::Size) const { return bounds().size; }

void View::sizeToFit() {
  core::Size s = sizeThatFits(bounds().size);
  core::Rect f = frame();
  setFrame(core::Rect{f.origin, s});
}

core::EdgeInsets View::safeAreaInsets() const {
  Window* w = window();
  if (!w || w == this) return w ? w->safeAreaInsets() : core::EdgeInsets{};
  core::EdgeInsets wi = w->safeAreaInsets();
  // Each inset is the part of the window's inset that reaches into this view. With a top inset of
  // 44, a view whose top is at 20 in the window gets 24, and one at 60 gets 0.
  core::Rect inWindow = convertRectToView(bounds(), nullptr);
  core::Rect wb = w->bounds();
  return {std::max(0.0, wi.top - inWindow.minY()), std::max(0.0, wi.left - inWindow.minX()),
          std::max(0.0, inWindow.maxY() - (wb.maxY() - wi.bottom)),
          std::max(0.0, inWindow.maxX() - (wb.maxX() - wi.right))};
}

// Drawing ------------------------------------------------------------------------------------

void View::draw(const core::Rect&) {}

void View::drawLayerContents(cairo_t* cr, const core::Rect& b) {
  pushContext(cr);
  cairo_save(cr);
  draw(b);
  cairo_restore(cr);
  popContext();
}

std::shared_ptr<Image> View::snapshotImage(bool opaque, double scale) {
  // Layout runs first so the picture shows current frames. An empty view gives null, which
  // transition() takes as nothing to fade.
  layoutIfNeeded();
  core::Size size = bounds().size;
  if (size.width <= 0 || size.height <= 0) return nullptr;
  ImageContext ctx(size, opaque, scale);
  layer_->renderInOwnSpace(ctx.cg());
  return ctx.takeImage();
}

bool View::drawViewHierarchyInRect(const core::Rect& rect) {
  cairo_t* cr = currentContext();
  if (!cr) return false;
  layoutIfNeeded();
  core::Size size = bounds().size;
  if (size.width <= 0 || size.height <= 0) return false;
  cairo_save(cr);
  // Translation comes before the scale, so rect's origin is not scaled. Bounds of 100 by 50 drawn
  // into 200 by 50 stretch twofold in x only.
  cairo_translate(cr, rect.origin.x, rect.origin.y);
  cairo_scale(cr, rect.size.width / size.width, rect.size.height / size.height);
  layer_->renderInOwnSpace(cr);
  cairo_restore(cr);
  return true;
}

// Coordinates --------------------------------------------------------------------------------

core::Point View::convertPointToView(core::Point p, const View* view) const {
  const Layer* to = view ? view->layer_.get() : (window_ ? window_->layer().get() : nullptr);
  return layer_->convertPointToLayer(p, to);
}

core::Point View::convertPointFromView(core::Point p, const View* view) const {
  const Layer* from = view ? view->layer_.get() : (window_ ? window_->layer().get() : nullptr);
  return layer_->convertPointFromLayer(p, from);
}

core::Rect View::convertRectToView(const core::Rect& r, const View* view) const {
  core::Point a = convertPointToView(r.origin, view);
  core::Point b = convertPointToView({r.maxX(), r.maxY()}, view);
  return core::Rect::make(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

core::Rect View::convertRectFromView(const core::Rect& r, const View* view) const {
  core::Point a = convertPointFromView(r.origin, view);
  core::Point b = convertPointFromView({r.maxX(), r.maxY()}, view);
  return core::Rect::make(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

bool View::pointInside(core::Point p, const Event*) const { return bounds().containsPoint(p); }

View* View::hitTest(core::Point p, const Event* event) {
  // Returning here rules out the whole subtree, as does the pointInside() test below: by default,
  // the part of a subview that sticks out of this view is not hit.
  if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
  if (!pointInside(p, event)) return nullptr;
  auto subs = subviews_;
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    core::Point q = (*it)->convertPointFromView(p, this);
    if (View* hit = (*it)->hitTest(q, event)) return hit;
  }
  return this;
}

Responder* View::nextResponder() const {
  if (controller_) return controller_;
  return superview_;
}

// Animation blocks ---------------------------------------------------------------------------

namespace {
// Shared by the animations of one block: remaining counts those still to complete, and allFinished
// turns false for good once one ends unfinished.
struct BlockGroup {
  int remaining = 0;
  bool allFinished = true;
  std::function<void(bool)> completion;
};

TimingFunction curveFromOptions(uint32_t options) {
  // Bits 16 and 17 hold the curve: 2 << 16 gives EaseOut, and 0 the default EaseInEaseOut.
  switch ((options >> 16) & 3) {
    case 1:
      return TimingFunction::EaseIn;
    case 2:
      return TimingFunction::EaseOut;
    case 3:
      return TimingFunction::Linear;
    default:
      return TimingFunction::EaseInEaseOut;
  }
}

// Runs after the block has been popped. Start values come from the recorded changes, end values
// from the layer's model as the block left it.
void commitBlock(detail::BlockContext& ctx, std::function<void(bool)> completion) {
  auto group = std::make_shared<BlockGroup>();
  group->completion = std::move(completion);
  double begin = core::Clock::current().now() + std::max(0.0, ctx.delay);
  std::vector<std::pair<std::shared_ptr<Layer>, std::shared_ptr<Animation>>> pending;
  if (ctx.duration > 0 || ctx.delay > 0) {
    for (auto& ch : ctx.changes) {
      auto layer = ch.layer.lock();
      if (!layer) continue;
      std::shared_ptr<BasicAnimation> anim;
      if (ctx.spring) {
        auto s = SpringAnimation::withKeyPath(ch.keyPath);
        s->dampingRatio = ctx.damping;
        s->initialVelocity = ctx.velocity;
        anim = s;
      } else {
        anim = BasicAnimation::withKeyPath(ch.keyPath);
        anim->timingFunction = curveFromOptions(ctx.options);
      }
      anim->fromValue = ch.from;
      anim->toValue = layer->modelValue(ch.keyPath);
      anim->duration = ctx.duration;
      anim->beginTime = begin;
      // The model already holds the new value, so without this the layer would show it during the
      // delay.
      if (ctx.delay > 0) anim->fillMode = FillMode::Backwards;
      if (ctx.options & AnimationOptionRepeat) anim->repeatCount = std::numeric_limits<float>::infinity();
      if (ctx.options & AnimationOptionAutoreverse) anim->autoreverses = true;
      anim->completion = [group](bool finished) {
        group->allFinished = group->allFinished && finished;
        if (--group->remaining == 0 && group->completion) group->completion(group->allFinished);
      };
      pending.emplace_back(layer, anim);
    }
  }
  // Set before any animation is added, so one that completes during addAnimation() cannot bring
  // the count to zero early.
  group->remaining = int(pending.size());
  if (pending.empty()) {
    if (group->completion) {
      auto done = group->completion;
      // With nothing to animate the completion is queued, so it does not run inside the caller's
      // animate() call.
      core::Queue::main().async([done] { done(true); });
    }
    return;
  }
  for (auto& [layer, anim] : pending) layer->addAnimation(anim, "");
}
}  // namespace

void View::animate(double duration, double delay, uint32_t options, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  detail::BlockContext ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.options = options;
  // ctx lives on the stack, so it must be popped before returning; committing after the pop keeps
  // commitBlock()'s own work out of this recording.
  detail::pushBlock(&ctx);
  if (animations) animations();
  detail::popBlock();
  commitBlock(ctx, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion) {
  animate(duration, 0, 0, animations, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                             uint32_t options, const std::function<void()>& animations,
                             std::function<void(bool)> completion) {
  detail::BlockContext ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.options = options;
  ctx.spring = true;
  ctx.damping = dampingRatio;
  ctx.velocity = initialVelocity;
  detail::pushBlock(&ctx);
  if (animations) animations();
  detail::popBlock();
  commitBlock(ctx, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& block) {
  Transaction::begin();
  Transaction::setDisableActions(true);
  if (block) block();
  Transaction::commit();
}

void View::transition(View& view, double duration, uint32_t options, const std::function<void()>& animations,
                      std::function<void(bool)> completion) {
  // A cross-dissolve: the old picture fades out over the new state.
  auto before = view.snapshotImage(false, 0);
  performWithoutAnimation(animations);
  if (!before || duration <= 0) {
    if (completion) core::Queue::main().async([completion] { completion(true); });
    return;
  }
  auto overlay = Layer::make();
  overlay->setFrame(view.bounds());
  overlay->setContents(before);
  // The model opacity is already the end value, so the overlay stays invisible if the fade ends
  // before its removal.
  overlay->setOpacity(0);
  view.layer()->addSublayer(overlay);
  auto fade = BasicAnimation::withKeyPath("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.0;
  fade->duration = duration;
  fade->timingFunction = curveFromOptions(options);
  // Weak, so that the layer, its animation and this completion do not keep each other alive.
  std::weak_ptr<Layer> weak = overlay;
  fade->completion = [weak, completion](bool finished) {
    if (auto l = weak.lock()) l->removeFromSuperlayer();
    if (completion) completion(finished);
  };
  overlay->addAnimation(fade, "transition");
}

}  // namespace ui

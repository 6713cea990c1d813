/*
 * Scrolls by moving the origin of the view's bounds. A pan recognizer turns finger travel into
 * offsets, and on release the code picks a resting point and lets a repeating timer carry the
 * offset there; animated offset changes use the same timer. Every offset change goes through one
 * function, which tells the delegate. Delegate calls may stop or replace the motion or release the
 * view, so the code holds references and checks its state again after them.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop_mode.h"
#include "platform/core/timer.h"

namespace ui {

// The scroll view's own pan: a finger coming down stops a deceleration or offset animation.
// While fingers are down the main run loop is in its tracking mode.
class ScrollPanGestureRecognizer : public PanGestureRecognizer {
public:
  // The owner is a plain pointer, cleared through detach when the scroll view is destroyed,
  // because the recognizer is shared and could outlive it.
  explicit ScrollPanGestureRecognizer(ScrollView* owner) : owner_(owner) {}
  ~ScrollPanGestureRecognizer() override { endTracking(); }
  void touchesBegan(const TouchSet& touches, const Event& event) override {
    if (owner_ && (owner_->decelerating_ || owner_->animating_)) owner_->stopMotion();
    // The flag pairs each begin with exactly one end, however many fingers come down and whichever
    // path ends the tracking.
    if (!tracking_) {
      tracking_ = true;
      core::beginRunLoopTracking();
    }
    PanGestureRecognizer::touchesBegan(touches, event);
  }
  void touchesEnded(const TouchSet& touches, const Event& event) override {
    PanGestureRecognizer::touchesEnded(touches, event);
    // Tracking goes on while the recognizer counts more touches than were just lifted: with a
    // count of 2 and one lifted, 2 <= 1 is false.
    if (numberOfTouches() <= touches.size()) endTracking();
  }
  void touchesCancelled(const TouchSet& touches, const Event& event) override {
    PanGestureRecognizer::touchesCancelled(touches, event);
    if (numberOfTouches() <= touches.size()) endTracking();
  }
  void reset() override {
    PanGestureRecognizer::reset();
    endTracking();
  }
  void detach() {
    owner_ = nullptr;
    endTracking();
  }

private:
  void endTracking() {
    if (!tracking_) return;
    tracking_ = false;
    core::endRunLoopTracking();
  }
  ScrollView* owner_;
  bool tracking_ = false;
};

namespace {
// Timer interval in seconds, 60 steps a second.
constexpr double kFrame = 1.0 / 60;
constexpr double kAnimationDuration = 0.3;
constexpr double kRubberBand = 0.5;      // content follows the finger at half speed past an edge
constexpr double kPagingVelocity = 0.3;  // points per millisecond that turn a page on release
}  // namespace

ScrollView::ScrollView() { init(); }
ScrollView::ScrollView(const core::Rect& frame) : View(frame) { init(); }

void ScrollView::init() {
  setClipsToBounds(true);
  auto pan = std::make_shared<ScrollPanGestureRecognizer>(this);
  pan->name = "scroll pan";
  // The handler captures this, so the destructor must remove it from the recognizer.
  pan->addTarget([this](GestureRecognizer& g) { handlePan(static_cast<PanGestureRecognizer&>(g)); });
  pan_ = pan;
  addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
  if (timer_) timer_->invalidate();
  if (auto* p = dynamic_cast<ScrollPanGestureRecognizer*>(pan_.get())) p->detach();
  pan_->removeAllTargets();
}

// The recognizer's own enabled state is the setting; no copy is kept here.
bool ScrollView::isScrollEnabled() const { return pan_->isEnabled(); }
void ScrollView::setScrollEnabled(bool e) { pan_->setEnabled(e); }
bool ScrollView::isTracking() const { return pan_->numberOfTouches() > 0; }

void ScrollView::setContentSize(core::Size s) {
  if (s == contentSize_) return;
  contentSize_ = s;
  setNeedsLayout();
}

void ScrollView::setContentInset(core::EdgeInsets i) {
  if (i == contentInset_) return;
  contentInset_ = i;
  setNeedsLayout();
}

core::Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Content smaller than the view gives the minimum itself, so the range is never inverted, which
// std::clamp requires. Without insets, content 1000 wide in a view of 400 gives 600, and content
// 200 wide gives 0.
core::Point ScrollView::maximumContentOffset() const {
  core::Size b = bounds().size;
  core::Point min = minimumContentOffset();
  return {std::max(min.x, contentSize_.width + contentInset_.right - b.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const {
  if (!isScrollEnabled()) return false;
  double extent = contentSize_.width + contentInset_.left + contentInset_.right;
  // Content that fits can still be dragged if bouncing is on and forced for this axis.
  return extent > bounds().size.width || (bounces && alwaysBounceHorizontal);
}

bool ScrollView::canScrollVertically() const {
  if (!isScrollEnabled()) return false;
  double extent = contentSize_.height + contentInset_.top + contentInset_.bottom;
  return extent > bounds().size.height || (bounces && alwaysBounceVertical);
}

core::Point ScrollView::clamp(core::Point p) const {
  core::Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// With a maximum of 600, a finger asking for 700 gets 650.
core::Point ScrollView::rubberBand(core::Point p) const {
  core::Point lo = minimumContentOffset(), hi = maximumContentOffset();
  auto band = [](double v, double a, double b) {
    if (v < a) return a + (v - a) * kRubberBand;
    if (v > b) return b + (v - b) * kRubberBand;
    return v;
  };
  return {band(p.x, lo.x, hi.x), band(p.y, lo.y, hi.y)};
}

// The bounds change before the callbacks, so handlers read the new offset. An unchanged offset
// calls nobody.
void ScrollView::applyOffset(core::Point p) {
  if (p == contentOffset()) return;
  // A handler may drop the last reference to this view.
  auto keep = shared_from_this();
  core::Rect b = bounds();
  setBounds(core::Rect{p, b.size});
  setNeedsLayout();
  contentOffsetDidChange();
  if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(core::Point p, bool animated) {
  // Inside an animation block the timer is not used; the offset is set at once and left to that
  // block.
  if (animated && !detail::currentBlock()) {
    if (p == contentOffset()) return;
    stopMotion();
    // Set after stopMotion, which clears it, and before the timer starts, which reads it at the
    // end to choose the callback.
    animating_ = true;
    startMotion(p, kAnimationDuration, false);
    return;
  }
  stopMotion();
  applyOffset(p);
}

// Ends any motion where it stands, without telling the delegate that it ended.
void ScrollView::stopMotion() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  decelerating_ = false;
  animating_ = false;
}

// Duration counts only for the eased motion; a deceleration runs until it is close enough. The
// caller sets the matching state flag.
void ScrollView::startMotion(core::Point target, double duration, bool decelerate) {
  if (timer_) timer_->invalidate();
  core::Point start = contentOffset();
  double begin = core::Clock::current().now();
  // Kept below 1, or the remaining way would never shrink.
  double rate = std::clamp(decelerationRate, 0.5, 0.9999);
  double dist = std::hypot(target.x - start.x, target.y - start.y);
  std::weak_ptr<View> weak = weak_from_this();
  timer_ = core::Timer::scheduled(kFrame, true, [=, this](core::Timer& timer) {
    auto self = weak.lock();
    if (!self) {
      timer.invalidate();
      return;
    }
    double t = core::Clock::current().now() - begin;
    double f;
    bool done;
    if (decelerate) {
      // Velocity falls by `rate` every millisecond, so what is left of the way shrinks alike.
      double left = std::pow(rate, t * 1000);
      // Stops half a point short and jumps to the target. At rate 0.998 over 100 points, about
      // 13.5 points are left after 1 s, and the end comes after about 2.65 s.
      done = left * dist < 0.5;
      f = done ? 1 : 1 - left;
    } else {
      double u = std::min(1.0, t / duration);
      done = u >= 1;
      f = applyTiming(TimingFunction::EaseInEaseOut, u);
    }
    core::Point p{start.x + (target.x - start.x) * f, start.y + (target.y - start.y) * f};
    // Keeps the timer, and with it this closure, alive while a handler may reset timer_.
    auto keepTimer = timer.shared_from_this();
    applyOffset(p);
    // A did-scroll handler may have stopped or replaced this motion.
    if (timer_ != keepTimer) return;
    if (!done) return;
    timer.invalidate();
    timer_.reset();
    // The flags are copied and cleared before the callbacks, so a handler can start a new motion
    // without having its state wiped.
    bool wasDecelerating = decelerating_, wasAnimating = animating_;
    decelerating_ = animating_ = false;
    auto d = scrollDelegate();
    if (!d) return;
    if (wasDecelerating) d->scrollViewDidEndDecelerating(*this);
    if (wasAnimating) d->scrollViewDidEndScrollingAnimation(*this);
  });
}

// By default the proposal stands and the velocity is ignored; an override can choose another
// resting point, which is still clamped afterwards.
core::Point ScrollView::targetContentOffset(core::Point proposed, core::Point) const { return proposed; }

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  auto keep = shared_from_this();
  auto state = pan.state();
  bool h = canScrollHorizontally(), v = canScrollVertically();
  // Began goes on into the next block, so the travel made before recognition is applied at once.
  if (state == GestureRecognizerState::Began) {
    stopMotion();
    dragging_ = true;
    dragStart_ = contentOffset();
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDragging(*this);
  }
  if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
    core::Point t = pan.translationInView(this);
    core::Point now = contentOffset();
    // Computed from the start of the drag and the total translation, not step by step, so the
    // rubber band is not applied on top of itself. A locked axis keeps its offset.
    core::Point p{h ? dragStart_.x - t.x : now.x, v ? dragStart_.y - t.y : now.y};
    applyOffset(bounces ? rubberBand(p) : clamp(p));
    return;
  }
  if (state != GestureRecognizerState::Ended && state != GestureRecognizerState::Cancelled) return;
  // A cancelled pan counts as no velocity and settles from where it is.
  core::Point vel{};
  if (state == GestureRecognizerState::Ended) {
    core::Point fv = pan.velocityInView(this);
    // A finger moving left at 600 points per second gives 0.6 points per millisecond to the right
    // in the content.
    vel = {h ? -fv.x / 1000 : 0, v ? -fv.y / 1000 : 0};  // points per millisecond, content direction
  }
  core::Point offset = contentOffset();
  double rate = std::clamp(decelerationRate, 0.5, 0.9999);
  // The sum of rate + rate² + ...: at 0.998 it is 499, so 0.6 points per millisecond carries about
  // 299 points.
  double reach = rate / (1 - rate);  // milliseconds-weighted travel of a decaying velocity
  core::Point proposed{offset.x + vel.x * reach, offset.y + vel.y * reach};
  if (pagingEnabled) {
    core::Size page = bounds().size;
    // With pages of 375 and a drag begun on page 1, a fast release at 615 gives f = 1.64 and floor
    // + 1 = 2, so it rests at 750. A slow release at 720 rounds 1.92 to 2 as well.
    auto snap = [](double off, double start, double velocity, double size) {
      if (size <= 0) return off;
      double startPage = std::round(start / size);
      double f = off / size;
      double p = velocity > kPagingVelocity    ? std::floor(f) + 1
                 : velocity < -kPagingVelocity ? std::ceil(f) - 1
                                               : std::round(f);
      // One drag turns at most one page, however far or fast it went.
      return std::clamp(p, startPage - 1, startPage + 1) * size;
    };
    proposed = {h ? snap(offset.x, dragStart_.x, vel.x, page.width) : offset.x,
                v ? snap(offset.y, dragStart_.y, vel.y, page.height) : offset.y};
  }
  core::Point target = targetContentOffset(clamp(proposed), vel);
  // The delegate may rewrite the target, hence the second clamp.
  if (auto d = scrollDelegate()) d->scrollViewWillEndDragging(*this, vel, &target);
  target = clamp(target);
  // Under half a point is not worth a motion, unless the offset lies past an edge: then even a
  // small distance has to be travelled back.
  if (std::hypot(target.x - offset.x, target.y - offset.y) < 0.5 && clamp(offset) == offset) target = offset;
  // Cleared before the callback, so a drag flag found set afterwards belongs to a new drag.
  dragging_ = false;
  bool willDecelerate = target != offset;
  if (auto d = scrollDelegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
  if (!willDecelerate || dragging_ || timer_) return;  // the delegate may have moved on
  decelerating_ = true;
  if (auto d = scrollDelegate()) d->scrollViewWillBeginDecelerating(*this);
  // The handler just called may have stopped the motion or set another offset, both of which clear
  // the flag.
  if (decelerating_) startMotion(target, 0, true);
}

// Moves as little as needed. With the view showing 0 to 400, a rectangle from 450 to 500 scrolls
// to 100. One from 450 to 950 does not fit, so its near edge wins and the offset is 450, subject
// to the clamp.
void ScrollView::scrollRectToVisible(const core::Rect& r, bool animated) {
  core::Rect b = bounds();
  core::Point p = b.origin;
  if (r.minX() < b.minX())
    p.x = r.minX();
  else if (r.maxX() > b.maxX())
    p.x = std::min(r.minX(), r.maxX() - b.size.width);
  if (r.minY() < b.minY())
    p.y = r.minY();
  else if (r.maxY() > b.maxY())
    p.y = std::min(r.minY(), r.maxY() - b.size.height);
  setContentOffset(clamp(p), animated);
}

}  // namespace ui

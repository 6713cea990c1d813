#pragma once

#include <functional>
#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace core {
class Timer;
}

namespace ui {

class ScrollView;

// Every operation is optional. A drag reports, in this order: will-begin-dragging, did-scroll
// (per move), will-end-dragging (velocity in points per millisecond; the target may be
// changed), did-end-dragging (will it decelerate), and when it does: will-begin-decelerating,
// did-scroll (per frame), did-end-decelerating.
class ScrollViewDelegate {
public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewWillEndDragging(ScrollView&, core::Point /*velocity*/, core::Point* /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

inline constexpr double ScrollViewDecelerationRateNormal = 0.998;  // velocity kept per millisecond
inline constexpr double ScrollViewDecelerationRateFast = 0.99;

// A view whose bounds origin is the content offset, moved by its own pan recogniser. Frames
// run on the clock at 60 per second (deceleration, bounce-back and animated offsets), so
// tests drive them by advancing the virtual clock.
class ScrollView : public View {
public:
  ScrollView();
  explicit ScrollView(const core::Rect& frame);
  ~ScrollView() override;

  core::Point contentOffset() const { return bounds().origin; }
  // Sends did-scroll exactly when the offset changes (also from inside did-scroll). An
  // unanimated set stops a running deceleration or offset animation, even when the offset
  // stays the same. Inside an animation block the offset takes its final value at once.
  void setContentOffset(core::Point offset, bool animated = false);
  core::Size contentSize() const { return contentSize_; }
  void setContentSize(core::Size size);
  core::EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(core::EdgeInsets insets);
  core::EdgeInsets adjustedContentInset() const { return contentInset_; }
  // Offsets a drag may rest at: from (-left inset, -top inset) to the content's far edge.
  core::Point minimumContentOffset() const;
  core::Point maximumContentOffset() const;

  std::weak_ptr<ScrollViewDelegate> delegate;
  bool bounces = true;
  bool alwaysBounceVertical = false;
  bool alwaysBounceHorizontal = false;
  bool pagingEnabled = false;  // rests on multiples of the bounds size
  double decelerationRate = ScrollViewDecelerationRateNormal;
  bool showsHorizontalScrollIndicator = true;
  bool showsVerticalScrollIndicator = true;
  bool isScrollEnabled() const;
  void setScrollEnabled(bool enabled);

  bool isTracking() const;  // a finger is down on the scroll view
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

  void scrollRectToVisible(const core::Rect& rect, bool animated);

protected:
  // The delegate as seen by the scroll machinery (collection and table views answer theirs).
  virtual std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return delegate.lock(); }
  // Where a drag ending with `velocity` (points per millisecond) comes to rest.
  virtual core::Point targetContentOffset(core::Point proposed, core::Point velocity) const;
  // After every effective offset change, before the delegate hears of it.
  virtual void contentOffsetDidChange() {}

private:
  void init();
  void handlePan(PanGestureRecognizer& pan);
  void applyOffset(core::Point p);
  void stopMotion();
  void startMotion(core::Point target, double duration, bool decelerate);
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  core::Point clamp(core::Point p) const;
  core::Point rubberBand(core::Point p) const;

  core::Size contentSize_;
  core::EdgeInsets contentInset_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool animating_ = false;
  core::Point dragStart_;
  std::shared_ptr<core::Timer> timer_;

  friend class ScrollPanGestureRecognizer;
};

}  // namespace ui

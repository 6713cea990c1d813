#pragma once

#include <memory>

#include "platform/ui/scroll_view.h"

namespace sonvelle {

class TimelineScrollViewDelegate {
public:
  virtual ~TimelineScrollViewDelegate() = default;
  // The content position under the reel pointer: contentOffset.x + contentInset.left.
  virtual void timelineScrollViewDidScroll(double position) = 0;
};

// The timeline's horizontal scroll view, its own scroll delegate. isScrollingByUser is true from
// the start of a drag to its end and from the start of a fling to its end, so offsets the
// program sets never count as the user's.
class TimelineScrollView : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
  using ui::ScrollView::ScrollView;

  void awakeFromNib() override;

  void scrollViewWillBeginDragging(ui::ScrollView&) override { isScrollingByUser = true; }
  void scrollViewDidEndDragging(ui::ScrollView&, bool) override { isScrollingByUser = false; }
  void scrollViewWillBeginDecelerating(ui::ScrollView&) override { isScrollingByUser = true; }
  void scrollViewDidEndDecelerating(ui::ScrollView&) override { isScrollingByUser = false; }
  void scrollViewDidScroll(ui::ScrollView&) override;

  std::weak_ptr<TimelineScrollViewDelegate> timelineSVDelegate;
  bool isScrollingByUser = false;

protected:
  std::shared_ptr<ui::ScrollViewDelegate> scrollDelegate() const override;
};

}  // namespace sonvelle

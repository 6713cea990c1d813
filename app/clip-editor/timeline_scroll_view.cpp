/*
 * Makes the timeline's scroll view its own delegate and passes each scroll on as a content
 * position.
 */
#include "app/clip-editor/timeline_scroll_view.h"

#include "platform/core/log.h"

namespace sonvelle {

void TimelineScrollView::awakeFromNib() {
  ui::ScrollView::awakeFromNib();
  alwaysBounceHorizontal = true;
}

// The aliasing pointer shares the view's own ownership; it is null while no shared_ptr owns the
// view.
std::shared_ptr<ui::ScrollViewDelegate> TimelineScrollView::scrollDelegate() const {
  auto self = std::const_pointer_cast<ui::View>(weak_from_this().lock());
  if (!self) return nullptr;
  return std::shared_ptr<ui::ScrollViewDelegate>(
      self, static_cast<ui::ScrollViewDelegate*>(const_cast<TimelineScrollView*>(this)));
}

void TimelineScrollView::scrollViewDidScroll(ui::ScrollView&) {
  // The listener is held weakly and may be gone.
  if (auto delegate = timelineSVDelegate.lock())
    delegate->timelineScrollViewDidScroll(contentOffset().x + contentInset().left);
  core::log("\nRightCollapse ScrollView:: {}", contentOffset().x);
}

}  // namespace sonvelle

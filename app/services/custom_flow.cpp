/*
 * Replaces the proposed resting point of a drag with the place of an item. The sign of the
 * velocity moves currentIndex by at most one, and that index alone gives the horizontal offset.
 * Programmatic scrolling writes the same index, so the next swipe continues from there.
 */
#include "app/services/custom_flow.h"

#include <cmath>

namespace sonvelle {

void CustomFlow::initialSetting() {
  currentIndex = 0;
  if (auto* view = collectionView()) view->decelerationRate = ui::ScrollViewDecelerationRateFast;
}

core::Point CustomFlow::targetContentOffsetForProposedContentOffset(core::Point proposed, core::Point velocity) {
  auto* view = collectionView();
  if (!view) return proposed;
  if (velocity.x > 0) {
    ++currentIndex;
    double itemWidth = sizeForItem(ui::IndexPath::forItem(0, 0)).width;
    // Counts whole items: 300 / 150 gives 2. A width of zero would mean a division by zero, so it
    // counts as one.
    int64_t visible = itemWidth > 0 ? int64_t(std::floor(view->bounds().width() / itemWidth)) : 1;
    int64_t count = view->numberOfItemsInSection(0);
    // Keep the last `visible` items in view rather than running past them.
    if (currentIndex >= count - visible + 1) --currentIndex;
  } else if (velocity.x < 0 && currentIndex > 0) {
    --currentIndex;
  }
  return {getCustomContentOffsetForIndex(currentIndex), proposed.y};
}

double CustomFlow::getCustomContentOffsetForIndex(int64_t index) const {
  auto* view = collectionView();
  auto attributes = layoutAttributesForItemAtIndexPath(ui::IndexPath::forItem(int(index), 0));
  if (!view || !attributes) return 0;  // callers keep indexes within the items
  double x = attributes->frame.origin.x;
  // With a line spacing of 10, an item at x = 310 rests at offset 290.
  return index == 0 ? x - view->contentInset().left : x - 2 * minimumLineSpacing;
}

void CustomFlow::scrollToCircularIndex(int64_t index, bool animated) {
  currentIndex = index;
  if (auto* view = collectionView()) {
    view->setContentOffset({getCustomContentOffsetForIndex(index), view->contentOffset().y}, animated);
  }
}

}  // namespace sonvelle

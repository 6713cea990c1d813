/*
 * Works out which part of a scrolling grid to keep cached and what changes when that part moves,
 * as plain geometry with the results passed to handlers.
 */
#include "snapwell/preheat_window.h"

#include <cmath>

namespace snapwell {

core::Rect preheatRect(const core::Rect& b) {
  // A view at y 600 and 400 high gives y 400 and height 800.
  double grow = b.size.height / 2;
  return {{b.origin.x, b.origin.y - grow}, {b.size.width, b.size.height + 2 * grow}};
}

bool preheatMovedEnough(const core::Rect& previous, const core::Rect& next, double visibleHeight) {
  // With 600 visible, a move of 200 is not enough and 201 is.
  return std::abs(next.center().y - previous.center().y) > visibleHeight / 3;
}

void computeDifferenceBetweenRect(const core::Rect& oldRect, const core::Rect& newRect,
                                  const std::function<void(const core::Rect&)>& removedHandler,
                                  const std::function<void(const core::Rect&)>& addedHandler) {
  // An empty old window (after a reset) shares nothing, even when it lies inside the new one.
  if (oldRect.isEmpty() || !oldRect.intersects(newRect)) {
    // The removed handler also gets an empty oldRect after a reset.
    addedHandler(newRect);
    removedHandler(oldRect);
    return;
  }
  double oldMinY = oldRect.minY(), oldMaxY = oldRect.maxY(), newMinY = newRect.minY(), newMaxY = newRect.maxY();
  auto strip = [&](double from, double to) {
    return core::Rect{{newRect.origin.x, from}, {newRect.size.width, to - from}};
  };
  // From 0..800 to 300..1100 adds 800..1100 and removes 0..300.
  if (newMaxY > oldMaxY) addedHandler(strip(oldMaxY, newMaxY));
  if (oldMinY > newMinY) addedHandler(strip(newMinY, oldMinY));
  if (newMaxY < oldMaxY) removedHandler(strip(newMaxY, oldMaxY));
  if (oldMinY < newMinY) removedHandler(strip(oldMinY, newMinY));
}

}  // namespace snapwell

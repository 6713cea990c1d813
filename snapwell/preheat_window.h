#pragma once

#include <functional>

#include "platform/core/geometry.h"

namespace snapwell {

// The area whose thumbnails are kept cached: the visible bounds grown by half their height
// above and below.
core::Rect preheatRect(const core::Rect& visibleBounds);

// Worth recomputing only after the window moved more than a third of the visible height.
bool preheatMovedEnough(const core::Rect& previous, const core::Rect& next, double visibleHeight);

// The strips that leave (removed) and enter (added) when the window moves from oldRect to
// newRect; disjoint windows swap whole.
void computeDifferenceBetweenRect(const core::Rect& oldRect, const core::Rect& newRect,
                                  const std::function<void(const core::Rect&)>& removedHandler,
                                  const std::function<void(const core::Rect&)>& addedHandler);

}  // namespace snapwell

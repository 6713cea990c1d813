/*
 * Creates the one shared composition record on first use and guards its render size with a lock.
 */
#include "reelforge/model/video_composition_property.h"

#include "platform/core/log.h"

namespace reelforge {

std::shared_ptr<VideoCompositionProperty> VideoCompositionProperty::sharedInstance() {
  static std::shared_ptr<VideoCompositionProperty> instance = [] {
    core::log("Memory Allocated for class {}", "sharedInstance");
    // make_shared cannot reach the private constructor, hence the plain new; the static
    // initialiser runs once even when several threads call first.
    return std::shared_ptr<VideoCompositionProperty>(new VideoCompositionProperty());
  }();
  return instance;
}

VideoCompositionProperty::VideoCompositionProperty() = default;

VideoCompositionProperty::~VideoCompositionProperty() { core::log("Memory Deallocated for class {}", "dealloc"); }

core::Size VideoCompositionProperty::szRender() const {
  std::lock_guard lock(sizeMutex_);
  return szRender_;
}

void VideoCompositionProperty::setSzRender(core::Size size) {
  std::lock_guard lock(sizeMutex_);
  szRender_ = size;
}

}  // namespace reelforge

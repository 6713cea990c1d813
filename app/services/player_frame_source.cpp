/*
 * Turns the player's current frame into an image and caches it.
 */
#include "app/services/player_frame_source.h"

namespace sonvelle {

std::shared_ptr<ui::Image> PlayerFrameSource::currentFrameImage() {
  auto frame = player_ ? player_->currentFrame() : nullptr;
  // lastFrame_ owns its buffer, so a new frame cannot reuse that address and pass for the old one.
  if (frame != lastFrame_) {
    lastFrame_ = frame;
    lastImage_ = imageFromPixelBuffer(frame);
  }
  return lastImage_;
}

}  // namespace sonvelle

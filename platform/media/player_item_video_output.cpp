/*
 * Passes a frame request on to the item, which is held weakly: the output does not keep its item
 * alive, and returns null once it is gone.
 */
#include "platform/media/player_item_video_output.h"

#include "platform/media/player_item.h"

namespace media {

std::shared_ptr<PlayerItemVideoOutput> PlayerItemVideoOutput::make() {
  return std::shared_ptr<PlayerItemVideoOutput>(new PlayerItemVideoOutput());
}

std::shared_ptr<PixelBuffer> PlayerItemVideoOutput::copyPixelBufferForItemTime(core::Time t) const {
  auto item = item_.lock();
  if (!item) return nullptr;
  return item->copyPixelBufferForItemTime(t);
}

}  // namespace media

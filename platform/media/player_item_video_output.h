#pragma once

#include <memory>

#include "platform/core/time.h"
#include "platform/media/pixel_buffer.h"

namespace media {

class PlayerItem;

// Hands out the item's composed frames as 32-bit BGRA pixel buffers, for stills of what a
// player shows. Added to an item with PlayerItem::addOutput.
class PlayerItemVideoOutput {
public:
  static std::shared_ptr<PlayerItemVideoOutput> make();
  PixelFormat pixelFormat() const { return PixelFormat::BGRA32; }  // what the compositors make
  // The frame at item time t: the queued one, else composed now. Null when the output is on no
  // item or the item has no frame there.
  std::shared_ptr<PixelBuffer> copyPixelBufferForItemTime(core::Time t) const;
  std::shared_ptr<PlayerItem> item() const { return item_.lock(); }

private:
  friend class PlayerItem;
  PlayerItemVideoOutput() = default;
  std::weak_ptr<PlayerItem> item_;
};

}  // namespace media

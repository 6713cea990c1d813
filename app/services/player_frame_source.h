#pragma once

#include <memory>

#include "platform/media/pixel_buffer.h"
#include "platform/media/player.h"
#include "platform/ui/image.h"
#include "platform/ui/layer.h"

namespace sonvelle {

// A BGRA pixel buffer as an image of the same pixels (null for null).
std::shared_ptr<ui::Image> imageFromPixelBuffer(const std::shared_ptr<media::PixelBuffer>& buffer);

// Lets a player layer draw a media player: each draw takes the frame due now from the player's
// preview queue, never decoding or waiting; the image is remade only when the frame changed.
class PlayerFrameSource : public ui::VideoFrameSource {
public:
  explicit PlayerFrameSource(std::shared_ptr<media::Player> player) : player_(std::move(player)) {}
  std::shared_ptr<ui::Image> currentFrameImage() override;
  const std::shared_ptr<media::Player>& player() const { return player_; }

private:
  std::shared_ptr<media::Player> player_;
  std::shared_ptr<media::PixelBuffer> lastFrame_;
  std::shared_ptr<ui::Image> lastImage_;
};

}  // namespace sonvelle

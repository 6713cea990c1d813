#pragma once

#include <memory>

#include "platform/media/pixel_buffer.h"
#include "platform/media/player.h"
#include "platform/ui/image.h"
#include "platform/ui/layer.h"
#include "reelforge/model/facade/pixel_image.h"

namespace sonvelle {

using reelforge::imageFromPixelBuffer;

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

#pragma once

#include <memory>

#include "app/services/player_view.h"
#include "platform/core/notification_center.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"

namespace sonvelle {

// A general player view: pause or rewind at the end, a still of the current frame while the
// app is inactive, and every progress tick handed to its delegate. An item that fails (a
// missing or undecodable file) counts as ended, so that a screen waiting for the end goes on.
class MRWBasePlayerView : public PlayerView {
public:
  MRWBasePlayerView();
  explicit MRWBasePlayerView(const core::Rect& frame);
  ~MRWBasePlayerView() override;

  void awakeFromNib() override;
  void updatePlayerAndPlayerItemWithAsset(std::shared_ptr<media::Asset> asset,
                                          std::shared_ptr<media::MutableVideoComposition> videoComposition,
                                          std::shared_ptr<media::MutableAudioMix> audioMix,
                                          bool shouldSetPlayer) override;
  void setPlayerProgress(double seconds) override;
  void itemDidFinishPlaying() override;
  void appWillResignActive() override;

  void setVideoGravity(ui::VideoGravity gravity);
  void setVideoPlayerThumbContentMode(ui::ContentMode mode);
  void setBoolDisableUserInteraction(bool disable);
  // YES: a still of the current frame over the player; NO: hidden.
  void enableCurrenPlayerScreenShot(bool enable);
  // Stops observing, leaves its superview and lets go of the player and item.
  void clearPlayerView();

  bool boolShouldPauseAtEnd = false;
  bool boolDisableUserInteraction = false;
  bool boolIgnoreStatusObserver = false;
  ui::VideoGravity videoGravity = ui::VideoGravity::ResizeAspect;
  ui::ContentMode videoPlayerThumbContentMode = ui::ContentMode::ScaleAspectFit;
  std::shared_ptr<ui::ImageView> imgViewPlayerCurrentFrame;

private:
  void observeFailure();
  void itemFailed();
  std::vector<core::NotificationCenter::Token> stateTokens_;
  const int failureContext_ = 0;  // its address tells our status observer from the base's
};

}  // namespace sonvelle

#pragma once

#include <memory>

#include "app/services/player_view.h"
#include "platform/media/asset.h"
#include "platform/media/audio_mix.h"

namespace sonvelle {

class SingleVideoPlayerViewDelegate {
public:
  virtual ~SingleVideoPlayerViewDelegate() = default;
  virtual void playPressed() = 0;
  // The player's time; manual is set while the player is not playing.
  virtual void syncPlayerProgress(double seconds, bool manual) = 0;
  virtual void playerReachEnd() = 0;
};

// The clip editor's preview: the whole clip, untrimmed. Progress and the item's end go to two
// listeners in order, the trimmer (delegate) first and the editor second; the end does not
// rewind, so the trimmer decides where playback resumes.
class SingleVideoPlayerView : public PlayerView {
public:
  using PlayerView::PlayerView;

  std::weak_ptr<SingleVideoPlayerViewDelegate> delegate;
  std::weak_ptr<SingleVideoPlayerViewDelegate> singleVideoPlayerViewDelegate;
  bool boolShouldHandleAppIdleOption = false;

  void playAction() override;
  void makePlayerActive() override;
  void makePlayerDeactive() override;
  void setPlayerProgress(double seconds) override;
  void appWillResignActive() override;
  void itemDidFinishPlaying() override;
};

// The preview's mix: one record per audio track of the composition, in order; the first plays
// at 1.0 when the clip has sound (varispeed when asked), every other track is silent.
std::shared_ptr<media::MutableAudioMix> previewAudioMix(const media::Asset& composition, bool clipHasAudio,
                                                        bool varispeed);

}  // namespace sonvelle

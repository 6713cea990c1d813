#pragma once

namespace media {
class Player;
}

namespace sonvelle {

class PlayerView;

// What a player view tells the screen that owns it. Every operation is optional: the defaults
// do nothing, which is what an unimplemented operation amounts to for the sender.
class ViewControllerProtocol {
public:
  virtual ~ViewControllerProtocol() = default;
  virtual void updateViews(void* sender) { (void)sender; }
  virtual void updatePlayer() {}
  virtual void syncPlayerProgress(double seconds, bool withManual) { (void)seconds, (void)withManual; }
  virtual void appDidBecomeActive() {}
  virtual void actionForPlayerReachEnd(PlayerView& playerView) { (void)playerView; }
  virtual void appWillResignActive() {}
  virtual void appWillEnterForeground() {}
  virtual void updateRequiredThingsForPlayerProgressTime(double seconds, PlayerView& ofPlayer) {
    (void)seconds, (void)ofPlayer;
  }
  virtual void playerReachEnd() {}
  virtual void playerWillPlay() {}
  virtual void playerWillPause() {}
};

}  // namespace sonvelle

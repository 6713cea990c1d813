#pragma once

#include <memory>
#include <string>

#include "app/services/view_controller_protocol.h"
#include "app/shell/mrw_base_player_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// The launch video laid over the home screen: the main clip plays once, then the loop clip
// plays until home removes the screen. The end of the main clip is home's start signal.
class VideoLaunchScreenVC : public ui::ViewController, public ViewControllerProtocol {
public:
  static constexpr const char* kStoryboard = "VideoLaunchScreenVC";
  static constexpr const char* kIdentifier = "VideoLaunchScreenVC";

  void loadView() override;  // the storyboard's two player views and first-frame still
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }

  void initVideoPlayers();
  static std::string getMainSplashVideoName();  // "_ipad" on a tablet
  static std::string getLoopSplashVideoName();
  bool isIPhoneXRatioDevice() const;
  void removePlayers();

  void updateRequiredThingsForPlayerProgressTime(double seconds, PlayerView& ofPlayer) override;
  void actionForPlayerReachEnd(PlayerView& playerView) override;
  void appWillResignActive() override;
  void appDidBecomeActive() override;

  std::weak_ptr<MRWBasePlayerView> videoPlayerMain;
  std::weak_ptr<MRWBasePlayerView> videoPlayerLoop;
  std::weak_ptr<ui::ImageView> imgVideoFirstFrame;
  bool boolPlayerIsReady = false;
  std::weak_ptr<ViewControllerProtocol> viewCtrlDelegate;

private:
  void setUpPlayer(MRWBasePlayerView& player, const std::string& clipName, bool pauseAtEnd);
  void mainClipEnded(const std::shared_ptr<MRWBasePlayerView>& main);
  bool mainCleared_ = false;
  bool loopFailureLogged_ = false;
};

}  // namespace sonvelle

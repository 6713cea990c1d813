/*
 * Runs a launch screen that plays a main clip once and then fades to a looping one. Three
 * full-size layers are stacked: loop clip, main clip, and a still that hides the wait until
 * playback moves. viewWillAppear sets up both players and starts the main one; its first progress
 * tick fades the still, and its end leads to mainClipEnded, which tells the delegate and uncovers
 * the loop. From then on the loop rewinds at each end until viewDidDisappear releases the players.
 */
#include "app/shell/video_launch_screen_vc.h"

#include "app/services/app_bundle.h"
#include "platform/core/log.h"
#include "platform/media/asset.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {
bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }
}  // namespace

void VideoLaunchScreenVC::loadView() {
  auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
  root->setBackgroundColor(ui::Color::blackColor());
  auto flexible = ui::FlexibleWidth | ui::FlexibleHeight;
  // The loop clip lies under the main one; the still of the first frame covers both.
  auto loop = std::make_shared<MRWBasePlayerView>(root->bounds());
  auto main = std::make_shared<MRWBasePlayerView>(root->bounds());
  auto still = std::make_shared<ui::ImageView>(root->bounds());
  still->setContentMode(ui::ContentMode::ScaleAspectFill);
  still->setClipsToBounds(true);
  still->setImage(AppBundle::image(isPad() ? "splash_first_frame_ipad" : "splash_first_frame"));
  // Adding order is stacking order, so the still must come last. The root also becomes the owner
  // of the three views, since the outlets set below are weak.
  for (const std::shared_ptr<ui::View>& v :
       {std::static_pointer_cast<ui::View>(loop), std::static_pointer_cast<ui::View>(main),
        std::static_pointer_cast<ui::View>(still)}) {
    v->setAutoresizingMask(flexible);
    root->addSubview(v);
  }
  // The views are built in code, so no nib loader makes this call for them.
  loop->awakeFromNib();
  main->awakeFromNib();
  videoPlayerLoop = loop;
  videoPlayerMain = main;
  imgVideoFirstFrame = still;
  setView(root);
}

// Hides both players, leaving the still alone in sight. initVideoPlayers shows the main one, and
// the loop stays hidden until mainClipEnded.
void VideoLaunchScreenVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  boolPlayerIsReady = false;
  for (const auto& weak : {videoPlayerMain, videoPlayerLoop}) {
    if (auto player = weak.lock()) {
      player->setHidden(true);
      player->setVideoPlayerThumbContentMode(ui::ContentMode::ScaleAspectFill);
    }
  }
}

void VideoLaunchScreenVC::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // This callback can come more than once per load, and a second setup would put fresh assets in
  // the players and start the main clip over.
  if (boolPlayerIsReady) return;
  initVideoPlayers();
  boolPlayerIsReady = true;
}

std::string VideoLaunchScreenVC::getMainSplashVideoName() {
  return isPad() ? "splash_video_main_ipad" : "splash_video_main";
}

std::string VideoLaunchScreenVC::getLoopSplashVideoName() {
  return isPad() ? "splash_video_loop_ipad" : "splash_video_loop";
}

bool VideoLaunchScreenVC::isIPhoneXRatioDevice() const {
  core::Rect screen = ui::Screen::main().bounds();
  // The cast drops the fraction, so near ratios match: 375 x 812 gives 46.18 and 414 x 896 gives
  // 46.2, both 46, while 375 x 667 gives 56. It holds in portrait only, as swapped sides give a
  // value above 100.
  return int(screen.size.width / screen.size.height * 100) == 46;
}

// Loads a clip and leaves it paused, so the caller decides when it starts. The controller must
// already be owned by a shared_ptr, or shared_from_this throws.
void VideoLaunchScreenVC::setUpPlayer(MRWBasePlayerView& player, const std::string& clipName, bool pauseAtEnd) {
  player.viewCtrlDelegate = std::dynamic_pointer_cast<ViewControllerProtocol>(shared_from_this());
  player.boolShouldPauseAtEnd = pauseAtEnd;
  player.setBoolDisableUserInteraction(true);
  player.boolIgnoreStatusObserver = true;
  player.setVideoGravity(ui::VideoGravity::ResizeAspectFill);
  // A missing clip still makes an item: it fails, and a failed item counts as ended.
  std::string path =
      AppBundle::pathForResource(clipName, "mp4").value_or(AppBundle::folder() + "/" + clipName + ".mp4");
  player.setupWith(media::Asset::assetWithPath(path), true);
  player.pause();
}

void VideoLaunchScreenVC::initVideoPlayers() {
  auto main = videoPlayerMain.lock();
  auto loop = videoPlayerLoop.lock();
  // The still returns to full opacity before the main player is unhidden, so an empty player is
  // never uncovered. If either player is gone, the return below leaves the still as the whole
  // screen.
  if (auto still = imgVideoFirstFrame.lock()) {
    still->setHidden(false);
    still->setAlpha(1);
  }
  if (!main || !loop) return;
  setUpPlayer(*main, getMainSplashVideoName(), true);
  main->setHidden(false);
  setUpPlayer(*loop, getLoopSplashVideoName(), false);
  main->play();
  core::log("VideoLaunch {} {} => {} {}", getMainSplashVideoName(), getLoopSplashVideoName(),
            main->avPlayerItem ? "asset" : "nil", loop->avPlayerItem ? "asset" : "nil");
}

// Fades the still once playback has really moved. With ticks at 0, 0.03 and 0.06 s, the first is
// ignored, the second starts the fade and the third stops at the alpha check; after the fade, the
// hidden check ends later ticks.
void VideoLaunchScreenVC::updateRequiredThingsForPlayerProgressTime(double seconds, PlayerView&) {
  core::log("VideoPlayer LaunchScreen {:f}", seconds);
  auto still = imgVideoFirstFrame.lock();
  if (!still || still->isHidden() || !(seconds > 0)) return;
  // The fade runs once: a tick during it finds the still already going.
  if (still->alpha() < 1) return;
  ui::View::animate(
      0.1, [still] { still->setAlpha(0); }, [still](bool) { still->setHidden(true); });
}

// Both players report here and are told apart by address; a view that is neither is ignored.
void VideoLaunchScreenVC::actionForPlayerReachEnd(PlayerView& playerView) {
  auto main = videoPlayerMain.lock();
  if (main && &playerView == main.get()) {
    mainClipEnded(main);
    return;
  }
  if (auto loop = videoPlayerLoop.lock(); loop && &playerView == loop.get()) {
    // A loop clip that cannot play ends again the moment it starts: replaying it would spin
    // the main queue for as long as the screen lives.
    if (loop->avPlayerItem && loop->avPlayerItem->status() == media::PlayerItemStatus::Failed) {
      if (!loopFailureLogged_) core::log("The loop clip cannot play; the launch screen stays still");
      loopFailureLogged_ = true;
      return;
    }
    // The clip stands at its end, so it has to be rewound before play can show anything.
    loop->seekTime(core::Time::zero());
    loop->play();
  }
}

// Hands over from the main clip to the loop. It also runs when the main clip can't be played,
// since a failed item counts as ended, so the launch still moves on.
void VideoLaunchScreenVC::mainClipEnded(const std::shared_ptr<MRWBasePlayerView>& main) {
  auto loop = videoPlayerLoop.lock();
  if (loop) {
    // The loop is rewound and shown while the main view still covers it, so the fade uncovers a
    // paused first frame; it starts moving when the fade is over.
    loop->seekTime(core::Time::zero());
    loop->pause();
    loop->setHidden(false);
  }
  main->pause();
  // The delegate hears of the end as the fade begins, half a second before the main player is
  // cleared.
  if (auto d = viewCtrlDelegate.lock()) d->playerReachEnd();
  // The controller may be released during the fade, so the completion holds it weakly. The main
  // view is held strongly and gets hidden either way; the rest is skipped when the controller is
  // gone.
  std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
  ui::View::animate(
      0.5, [main] { main->setAlpha(0); },
      [weakSelf, main](bool) {
        main->setHidden(true);
        auto self = std::static_pointer_cast<VideoLaunchScreenVC>(weakSelf.lock());
        if (!self) return;
        if (auto loop = self->videoPlayerLoop.lock()) loop->play();
        main->clearPlayerView();
        self->mainCleared_ = true;
      });
}

// Pauses each player before switching its screenshot on; appDidBecomeActive undoes this in the
// opposite order, screenshot off and then play.
void VideoLaunchScreenVC::appWillResignActive() {
  for (const auto& weak : {videoPlayerLoop, videoPlayerMain}) {
    if (auto player = weak.lock()) {
      player->pause();
      player->enableCurrenPlayerScreenShot(true);
    }
  }
}

void VideoLaunchScreenVC::appDidBecomeActive() {
  for (const auto& weak : {videoPlayerLoop, videoPlayerMain}) {
    if (auto player = weak.lock()) {
      player->enableCurrenPlayerScreenShot(false);
      player->play();
    }
  }
}

void VideoLaunchScreenVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  removePlayers();
}

// Releases what the screen shows. The main player may have been cleared already by mainClipEnded,
// and views that no longer exist are skipped.
void VideoLaunchScreenVC::removePlayers() {
  auto main = videoPlayerMain.lock();
  auto loop = videoPlayerLoop.lock();
  for (const auto& player : {main, loop}) {
    if (!player) continue;
    player->pause();
    player->clearPlayerView();
  }
  if (auto still = imgVideoFirstFrame.lock()) {
    // Dropping the image frees it from the view even if an unfinished fade still holds the view
    // itself.
    still->setImage(nullptr);
    still->removeFromSuperview();
  }
}

}  // namespace sonvelle

// The editor's preview: rebuilding the composition into a fresh player and play/pause.
#include "app/editor/reel_geometry.h"
#include "app/editor/view_controller.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/image_generator.h"
#include "platform/ui/application.h"
#include "platform/core/notification_center.h"
#include "platform/ui/animation.h"
#include "app/services/player_frame_source.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/video_composition_property.h"

namespace sonvelle {

namespace {
// Builds the preview player from the project's composition, runs play, pause and rewind, and
// covers the player with stills while it is not ready to be seen. A rebuild goes from the data
// controller's composition to a player item, a new player and the player view, then seeks to
// timeLastSeek so the preview stands where it was. boolComposeNewComposition marks a stale
// composition, which the next press of play rebuilds. While playing, a timer scrolls the track
// area and keeps timeLastSeek current. The last part supplies the thumbnail and cover for the home
// screen's transitions.
constexpr double kProgressInterval = 0.01;
}

void ViewController::createVideoComposition() {
  // Pausing comes first because it stores the old player's time in timeLastSeek, the place the new
  // player then seeks to.
  if (boolPlayerPlaying) playerPausePlay();
  createPlayerWithUpdateVideoComposition();
  viewProgress->setHidden(true);
}

void ViewController::createPlayerWithUpdateVideoComposition() {
  // The render size is set before the composition is built, and the player comes last because it
  // reads the vcp that makeCompositions leaves.
  SNVLDataController::sharedInstance()->updateRenderSizeForSave(false);
  makeCompositions();
  createVideoPlayer();
}

void ViewController::makeCompositions() {
  if (projectStatus == kProjectRunning) updateMusicProperty();
  vcp = dataCntl->createVideoComposition();
  // Cleared so that the next press of play uses this composition instead of building it again.
  boolComposeNewComposition = false;
}

void ViewController::createVideoPlayer() {
  core::log("createVideoPlayer");
  // Without a composition the previous player and item stay in place.
  if (!vcp || !vcp->avComposition) return;
  avItem = media::PlayerItem::playerItemWithAsset(vcp->avComposition);
  avItem->setAudioMix(vcp->avAudioMix);
  avItem->setVideoComposition(vcp->avVideoComposition);
  avPlayer = media::Player::playerWithPlayerItem(avItem);
  avPlayer->setVolume(1.0);
  videoPlayer->setPlayer(avPlayer);
  flSeekTime = 0;
  avPlayer->pause();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  std::weak_ptr<media::PlayerItem> item = avItem;
  // The end observer and the progress timer start only once the player stands where it was.
  avPlayer->seekToTime(timeLastSeek, core::Time::zero(), core::Time::zero(), [weak, item](bool) {
    auto s = std::static_pointer_cast<ViewController>(weak.lock());
    auto it = item.lock();
    // A seek can finish after another rebuild has replaced the item. Such a late callback must not
    // put an observer on the old item or restart the timer.
    if (!s || !it || it != s->avItem) return;
    auto& nc = core::NotificationCenter::defaultCenter();
    nc.addObserver(
        media::PlayerItemDidPlayToEndTimeNotification, it.get(),
        [weak](const core::Notification&) {
          if (auto s2 = std::static_pointer_cast<ViewController>(weak.lock())) s2->playerReachEnd();
        },
        s.get());
    // The previous player's timer is stopped first, or two timers would scroll the tracks side by
    // side.
    if (s->timerProgress) s->timerProgress->invalidate();
    s->timerProgress = core::Timer::scheduled(kProgressInterval, true, [weak](core::Timer&) {
      auto s2 = std::static_pointer_cast<ViewController>(weak.lock());
      // The timer keeps running through pauses, and its ticks do nothing until playback resumes.
      if (!s2 || !s2->boolPlayerPlaying || !s2->avPlayer) return;
      const double t = s2->avPlayer->currentTime().seconds();
      // Maps time to scroll distance: at 5 of 10 seconds with thumbnails 1000 long, x is 500. The
      // test keeps an empty reel from dividing by zero, and y is left where the user scrolled it.
      if (s2->flTotalDuration > 0)
        s2->viewScrollAudioEditing->setContentOffset(
            {t * s2->flVideoThumbLength / s2->flTotalDuration, s2->viewScrollAudioEditing->contentOffset().y});
      s2->timeLastSeek = s2->avPlayer->currentTime();
    });
  });
  // Matches the new player, which was just paused. Whoever wants playback to go on has to start
  // it, as hideTempViewAndProgressAndPlayPlayer does.
  boolPlayerPlaying = false;
}

void ViewController::removeCurrentPlayer() {
  if (avItem) avItem->setVideoComposition(nullptr);
  videoPlayer->removeCurrentPlayerItemFromPlayer();
}

// Toggles playback without touching the button's image; btnPlayVideoPressed is the one that also
// changes the icon.
void ViewController::playerPausePlay() {
  if (!avPlayer) return;
  if (boolPlayerPlaying) {
    // A recording cannot be paused from here, which is why playerReachEnd stops the recording
    // before it calls this.
    if (isRecording()) return;
    avPlayer->pause();
    flSeekTime = flLastSeek = getSeekTime(viewScrollAudioEditing->contentOffset().x);
    timeLastSeek = avPlayer->currentTime();
    boolScrollManual = false;
    boolPlayerPlaying = false;
    return;
  }
  // A pending backPressed uses up one request to play: the flag is cleared, nothing starts, and
  // the following request works again.
  if (backPressed) {
    backPressed = false;
    return;
  }
  avPlayer->play();
  boolScrollManual = false;
  boolPlayerPlaying = true;
}

// The branches are tried in order: rebuild a stale composition, rewind from the end, pause, play,
// or wait for scrolling to finish. A stale composition comes first because the other branches
// would act on the outdated player.
void ViewController::btnPlayVideoPressed(const void*) {
  if (!avPlayer) return;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  if (boolComposeNewComposition) {
    // The still is taken from the old player, so it has to go up before createVideoComposition
    // replaces that player.
    showTempViewWithProgress(true);
    createVideoComposition();
    core::Queue::main().asyncAfter(0.5, [weak] {
      if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->hideTempViewAndProgressAndPlayPlayer(true);
    });
    return;
  }
  // The reel stands at its end: rewind instead of playing nothing.
  if (timeLastPossibleSeek.isValid() && timeLastSeek.seconds() == timeLastPossibleSeek.seconds()) {
    // This press only rewinds. Once the seek has completed and timeLastSeek is zero, another press
    // can play.
    playerReachEnd();
    return;
  }
  if (boolPlayerPlaying) {
    avPlayer->pause();
    enableVideoPlayButton(true);
    // The position comes from the track area's scroll offset, which the progress timer has kept in
    // step with the player.
    flSeekTime = flLastSeek = getSeekTime(viewScrollAudioEditing->contentOffset().x);
    boolPlayerPlaying = false;
    boolScrollManual = false;
    return;
  }
  if (!boolScrollingViewIsScrolling) {
    avPlayer->play();
    enableVideoPlayButton(false);
    boolScrollManual = false;
    boolPlayerPlaying = true;
    return;
  }
  core::log("Seek: Reel Scrolling is not finished");
  // This press does not play. It clears the scrolling flag a second later, so that a flag left set
  // cannot block the button for good.
  core::Queue::main().asyncAfter(1.0, [weak] {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->boolScrollingViewIsScrolling = false;
  });
}

// Changes only the icon: true shows the play image and false removes it, while the button goes on
// taking touches.
void ViewController::enableVideoPlayButton(bool enable) {
  btnPlayVideo->setImage(enable ? ui::Image::named("Play_updated.png") : nullptr, ui::ControlStateNormal);
}

std::shared_ptr<ui::Image> ViewController::getCurrentVideoPlayerScreenShot() {
  if (!avItem || !avPlayer) return nullptr;
  auto generator = media::AssetImageGenerator::assetImageGeneratorWithAsset(avItem->asset());
  // With the item's own video composition the still is composed like the running preview and not
  // taken raw from the tracks.
  generator->videoComposition = avItem->videoComposition();
  auto frame = generator->copyCGImageAtTime(avPlayer->currentTime());
  if (!frame) return nullptr;
  // Not yet coloured by the clip's lookup-table filter.
  return imageFromPixelBuffer(frame);
}

// A still of the current frame covers the player while a new composition is built.
void ViewController::showTempViewWithProgress(bool withSpinner) {
  tempImageView = std::make_shared<ui::ImageView>(videoPlayer->frame());
  tempImageView->setImage(getCurrentVideoPlayerScreenShot());
  // When no screenshot can be made the image is null, and the black background still hides the
  // player during the rebuild.
  tempImageView->setBackgroundColor(ui::Color::blackColor());
  tempImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
  videoPlayer->addSubview(tempImageView);
  btnPlayVideo->setHidden(true);
  if (withSpinner) {
    indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
    indicator->setFrame(core::Rect::make(0, 0, 40, 40));
    indicator->setCenter(videoPlayer->center());
    videoPlayer->addSubview(indicator);
  }
  ui::Application::shared().setNetworkActivityIndicatorVisible(true);
  // The spinner exists only when asked for, hence the test.
  if (indicator) indicator->startAnimating();
}

// Each part is tested on its own, so this works for a cover without a spinner and also when no
// cover is up.
void ViewController::hideTempViewAndProgressAndPlayPlayer(bool play) {
  if (indicator) {
    indicator->stopAnimating();
    indicator->removeFromSuperview();
    indicator.reset();
  }
  if (tempImageView) {
    tempImageView->setImage(nullptr);
    tempImageView->removeFromSuperview();
    tempImageView.reset();
  }
  btnPlayVideo->setHidden(false);
  if (play) {
    // playerPausePlay is a toggle, so the flag is forced to false to make it take the playing
    // branch.
    boolPlayerPlaying = false;
    playerPausePlay();
  }
}

void ViewController::playerReachEnd() {
  flSeekTime = flLastSeek = 0;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  if (avPlayer)
    avPlayer->seekToTime(core::Time::zero(), core::Time::zero(), core::Time::zero(), [weak](bool) {
      if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->timeLastSeek = core::Time::zero();
    });
  viewScrollThumbneil->setContentOffset({0, viewScrollThumbneil->contentOffset().y}, true);
  // The recording has to stop before the pause below, because playerPausePlay refuses to pause
  // while one is running.
  if (isRecording()) recordStartStop();
  if (boolPlayerPlaying) playerPausePlay();
}

void ViewController::hideVideoPlayerView(bool hidden) {
  videoPlayer->setHidden(hidden);
  btnFullScreen->setHidden(hidden);
}

// The clip's thumbnail covers the player for a moment after a project is opened.
void ViewController::showVideoPlayerThumb() {
  // The cover is created once and reused; its frame, image and alpha are set again on each call,
  // since the last fade left it transparent and hidden.
  if (!imgViewVideoPlayerThumb) {
    imgViewVideoPlayerThumb = std::make_shared<ui::ImageView>(videoPlayer->frame());
    imgViewVideoPlayerThumb->setBackgroundColor(ui::Color::blackColor());
    imgViewVideoPlayerThumb->setContentMode(ui::ContentMode::ScaleAspectFit);
  }
  imgViewVideoPlayerThumb->setFrame(videoPlayer->frame());
  // The cover goes beside the player and not inside it: the player is hidden below, and a subview
  // would vanish with it. Sharing a superview also lets it use the player's frame unchanged.
  if (auto parent = videoPlayer->superview()) parent->addSubview(imgViewVideoPlayerThumb);
  auto facade = SNVLDataController::sharedInstance();
  imgViewVideoPlayerThumb->setImage(
      imageFromPixelBuffer(facade->getFilteredThumbnailFor(facade->getActiveVideoProperty())));
  imgViewVideoPlayerThumb->setAlpha(1);
  imgViewVideoPlayerThumb->setHidden(false);
  hideVideoPlayerView(true);
  if (timeVideoThumb) timeVideoThumb->invalidate();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // The timer repeats because dismissing takes two ticks. At 0.5 seconds the fade starts, the
  // cover is hidden by 0.8, and the tick at 1.0 finds it hidden and stops the timer.
  timeVideoThumb = core::Timer::scheduled(0.5, true, [weak](core::Timer&) {
    if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->dismissVideoPlayerThumb();
  });
}

void ViewController::dismissVideoPlayerThumb() {
  auto cover = imgViewVideoPlayerThumb;
  // The closing pass, reached once the cover is gone or was never made. It sets the end state
  // outright, whatever the fade managed to do, and ends the timer.
  if (!cover || cover->isHidden()) {
    core::log("VideoThumb => Already Removed");
    hideVideoPlayerView(false);
    if (cover) cover->setHidden(true);
    btnFullScreen->setAlpha(1);
    viewTopBar->setAlpha(1);
    if (timeVideoThumb) timeVideoThumb->invalidate();
    timeVideoThumb.reset();
    return;
  }
  // Made transparent before hideVideoPlayerView unhides it, so the button fades in together with
  // the top bar.
  btnFullScreen->setAlpha(0);
  hideVideoPlayerView(false);
  core::log("VideoThumb => Removing");
  ui::View::animate(
      0.25,
      [this, cover] {
        cover->setAlpha(0);
        btnFullScreen->setAlpha(1);
        viewTopBar->setAlpha(1);
      },
      [cover](bool) {
        cover->setHidden(true);
        core::log("VideoThumb => Removed");
      });
  // Hidden on its own clock as well, should the fade be cut short.
  std::weak_ptr<ui::ImageView> weakCover = cover;
  // 0.3 seconds lies just past the 0.25-second fade and well before the timer's next tick, which
  // needs to find the cover hidden.
  core::Queue::main().asyncAfter(0.3, [weakCover] {
    if (auto c = weakCover.lock()) c->setHidden(true);
  });
}

// ---- The home screen's open and close transitions ----

// The thumbnail's landing place: the picture as the player fits it, centred on the player, in the
// editor's root view (where the animators' container puts the editor).
std::shared_ptr<TransitioningProperty> ViewController::getToTransitionView() {
  // The player's frame and centre are read below, so pending layout has to be applied first.
  view()->layoutIfNeeded();
  auto facade = SNVLDataController::sharedInstance();
  auto record = std::make_shared<TransitioningProperty>();
  record->imgToTransition = imageFromPixelBuffer(facade->getFilteredThumbnailFor(facade->getActiveVideoProperty()));
  record->imgViewTransition = std::make_shared<ui::ImageView>(record->imgToTransition);
  // With no thumbnail the size is zero, and the frame shrinks to a point at the player's centre.
  const core::Size size = record->imgToTransition ? getTargetSizeFor(*record->imgToTransition) : core::Size{};
  core::Point centre = videoPlayer->center();
  // The player's centre is given in its superview's coordinates, which differ from the root view's
  // when the player is nested deeper.
  if (auto* parent = videoPlayer->superview()) centre = parent->convertPointToView(centre, view().get());
  record->imgViewTransition->setFrame(
      core::Rect::make(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height));
  record->imgViewTransition->setContentMode(ui::ContentMode::ScaleAspectFill);
  record->imgViewTransition->setClipsToBounds(true);
  record->viewToHidden = videoPlayer;
  return record;
}

// Fits the picture inside the player and keeps its proportions. In a box of 300 by 200, a 400 by
// 200 picture becomes 300 by 150; a 200 by 400 one would be 600 high at full width, so it is
// fitted by height to 100 by 200.
core::Size ViewController::getTargetSizeFor(const ui::Image& image) const {
  const core::Size box = videoPlayer->frame().size;
  const core::Size picture = image.size();
  // A picture without size gets the whole box, which also avoids dividing by zero.
  if (picture.width <= 0 || picture.height <= 0) return box;
  const double height = picture.height / picture.width * box.width;
  if (height <= box.height) return {box.width, height};
  return {picture.width / picture.height * box.height, box.height};
}

// Needs actionAfterTransition to follow: the top bar stays transparent and the player hidden until
// the cover shown there is dismissed.
void ViewController::actionBeforeTransition() {
  viewTopBar->setAlpha(0);
  hideVideoPlayerView(true);
}

// The player was hidden when the project was set; the cover shows it again once it has faded.
void ViewController::actionAfterTransition() { showVideoPlayerThumb(); }

}  // namespace sonvelle

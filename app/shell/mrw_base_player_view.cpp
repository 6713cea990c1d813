/*
 * Extends `PlayerView` with delegate calls, handling of failed items and a still picture laid over
 * the video. A failed item takes the same path as one played to its end, so the delegate hears of
 * an end in both cases. The status observer is tied to the current `avPlayerItem` and keyed by the
 * address of `failureContext_`; it has to come off before the item is replaced or the view goes
 * away. The delegate is held weakly and locked for each use.
 */
#include "app/shell/mrw_base_player_view.h"

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/application.h"

namespace sonvelle {

MRWBasePlayerView::MRWBasePlayerView() = default;
MRWBasePlayerView::MRWBasePlayerView(const core::Rect& frame) : PlayerView(frame) {}

MRWBasePlayerView::~MRWBasePlayerView() {
  // The item may outlive this view, and the key is the address of a member that is about to
  // vanish.
  if (avPlayerItem) avPlayerItem->removeStatusObserver(&failureContext_);
  for (auto token : stateTokens_) core::NotificationCenter::defaultCenter().removeObserver(token);
}

void MRWBasePlayerView::awakeFromNib() {
  PlayerView::awakeFromNib();
  videoPlayerThumbContentMode = ui::ContentMode::ScaleAspectFit;
  // The notification centre keeps the closure, so a strong pointer in it would keep the view alive
  // and its destructor would never run.
  std::weak_ptr<ui::View> weak = weak_from_this();
  stateTokens_.push_back(core::NotificationCenter::defaultCenter().addObserver(
      ui::ApplicationWillEnterForegroundNotification, nullptr, [weak](const core::Notification&) {
        auto view = std::static_pointer_cast<MRWBasePlayerView>(weak.lock());
        if (!view) return;
        if (auto d = view->viewCtrlDelegate.lock()) d->appWillEnterForeground();
      }));
}

void MRWBasePlayerView::updatePlayerAndPlayerItemWithAsset(
    std::shared_ptr<media::Asset> asset, std::shared_ptr<media::MutableVideoComposition> videoComposition,
    std::shared_ptr<media::MutableAudioMix> audioMix, bool shouldSetPlayer) {
  // Must precede the base call, which puts a new item in `avPlayerItem`; the old one could not be
  // reached through it afterwards.
  if (avPlayerItem) avPlayerItem->removeStatusObserver(&failureContext_);
  PlayerView::updatePlayerAndPlayerItemWithAsset(std::move(asset), std::move(videoComposition), std::move(audioMix),
                                                 shouldSetPlayer);
  // Applied again after the base call, so that the stored choice holds for the player just set.
  playerLayer()->setVideoGravity(videoGravity);
  observeFailure();
}

void MRWBasePlayerView::observeFailure() {
  if (!avPlayerItem) return;
  std::weak_ptr<ui::View> weak = weak_from_this();
  avPlayerItem->addStatusObserver(&failureContext_, [weak](media::PlayerItem& item) {
    auto view = std::static_pointer_cast<MRWBasePlayerView>(weak.lock());
    // The comparison drops a late notice from an item that has since been replaced.
    if (view && &item == view->avPlayerItem.get() && item.status() == media::PlayerItemStatus::Failed)
      view->itemFailed();
  });
}

void MRWBasePlayerView::itemFailed() {
  auto error = avPlayerItem ? avPlayerItem->error() : std::nullopt;
  core::log("Player item failed ({}); treated as played to its end", error ? error->describe() : "no error");
  // Removed before the end is handled, so that one item's failure is treated once.
  avPlayerItem->removeStatusObserver(&failureContext_);
  itemDidFinishPlaying();
}

void MRWBasePlayerView::setPlayerProgress(double seconds) {
  PlayerView::setPlayerProgress(seconds);
  if (auto d = viewCtrlDelegate.lock()) d->updateRequiredThingsForPlayerProgressTime(seconds, *this);
}

void MRWBasePlayerView::itemDidFinishPlaying() {
  // With the flag set the position stays at the end; otherwise playback goes back to the start.
  // Both ways the player is stopped before the delegate hears of it.
  if (boolShouldPauseAtEnd) {
    makePlayerDeactive();
  } else {
    // Zero tolerance on both sides asks for exactly the first frame, not a nearby one.
    if (avPlayer) avPlayer->seekToTime(core::Time::zero(), core::Time::zero(), core::Time::zero());
    // Calls the base version on purpose of skipping the override above: the delegate gets no
    // progress update for this rewind.
    PlayerView::setPlayerProgress(0);
    makePlayerDeactive();
  }
  // One strong pointer for both calls, so the delegate cannot vanish between them.
  auto d = viewCtrlDelegate.lock();
  if (!d) return;
  d->playerReachEnd();
  d->actionForPlayerReachEnd(*this);
}

void MRWBasePlayerView::appWillResignActive() {
  makePlayerDeactive();
  if (auto d = viewCtrlDelegate.lock()) d->appWillResignActive();
}

void MRWBasePlayerView::setVideoGravity(ui::VideoGravity gravity) {
  // Stored as well as applied, because `updatePlayerAndPlayerItemWithAsset` sets it again from
  // this field.
  videoGravity = gravity;
  playerLayer()->setVideoGravity(gravity);
}

void MRWBasePlayerView::setVideoPlayerThumbContentMode(ui::ContentMode mode) {
  videoPlayerThumbContentMode = mode;
  // Before the first screenshot there is no image view yet; the stored mode is then used when it
  // is created.
  if (imgViewPlayerCurrentFrame) imgViewPlayerCurrentFrame->setContentMode(mode);
}

void MRWBasePlayerView::setBoolDisableUserInteraction(bool disable) {
  boolDisableUserInteraction = disable;
  // The tap that toggles playback is this view's own.
  setUserInteractionEnabled(!disable);
}

// The image view is created on the first call, even one that disables, and reused later. Enabling
// takes a new picture; disabling hides the view and keeps the last one.
void MRWBasePlayerView::enableCurrenPlayerScreenShot(bool enable) {
  if (!imgViewPlayerCurrentFrame) {
    imgViewPlayerCurrentFrame = std::make_shared<ui::ImageView>(bounds());
    imgViewPlayerCurrentFrame->setContentMode(videoPlayerThumbContentMode);
    imgViewPlayerCurrentFrame->setClipsToBounds(true);
    addSubview(imgViewPlayerCurrentFrame);
  }
  if (enable) {
    imgPlayerSnapshot = getAVPlayerScreenshot();
    imgViewPlayerCurrentFrame->setImage(imgPlayerSnapshot);
    imgViewPlayerCurrentFrame->setHidden(false);
  } else {
    imgViewPlayerCurrentFrame->setHidden(true);
  }
  core::log("enableCurrenPlayerScreenShot {} => {}", enable ? "YES" : "NO", imgPlayerSnapshot ? "image" : "nil");
}

void MRWBasePlayerView::clearPlayerView() {
  for (auto token : stateTokens_) core::NotificationCenter::defaultCenter().removeObserver(token);
  // Emptied so that the destructor does not remove the same tokens again.
  stateTokens_.clear();
  removeFromSuperview();
  imgPlayerSnapshot.reset();
  if (imgViewPlayerSnapshot) {
    imgViewPlayerSnapshot->setImage(nullptr);
    imgViewPlayerSnapshot->removeFromSuperview();
    imgViewPlayerSnapshot.reset();
  }
  // The observer comes off while `avPlayerItem` still points to the item, before the base lets go
  // of it.
  if (avPlayerItem) avPlayerItem->removeStatusObserver(&failureContext_);
  removeCurrentPlayerItemFromPlayer();
}

}  // namespace sonvelle

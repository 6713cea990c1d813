/*
 * Shows a media player in a layer and keeps the play button, time labels, progress bar and a
 * covering still in step with it. Loads go through updatePlayerAndPlayerItemWithAsset(), which
 * detaches the old item, builds a new item and player, and starts the time observer and a wait.
 * The item is marked ready when the fade after ReadyToPlay ends, or when a wait runs out.
 * Callbacks hold the view weakly, so it must be owned by a shared_ptr before it loads anything.
 */
#include "app/services/player_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

#include "app/services/player_frame_source.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/audio_mix.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"

namespace sonvelle {

namespace {
constexpr double kObserverInterval = 0.001;
constexpr double kReadyCheckInterval = 0.01;
// Checks 0.01 s apart, so a wait gives up about 3 s after it began.
constexpr int kReadyChecks = 300;
constexpr double kSnapshotFade = 0.5;

// Check n of a wait begun at `started` runs n * 0.01 s after it on core::Clock, however late the
// previous one ran, so that virtual time drives the wait as real time does.
void scheduleCheck(double started, int n, std::function<void()> check) {
  // For a wait begun at 10.00, check 5 is due at 10.05; if the clock already reads 10.07 the delay
  // is negative and becomes 0.
  const double delay = started + n * kReadyCheckInterval - core::Clock::current().now();
  core::Queue::global(core::Queue::Priority::High).asyncAfter(std::max(0.0, delay), std::move(check));
}
}  // namespace

PlayerView::PlayerView() : PlayerView(core::Rect{}) {}

std::string PlayerView::className() const {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, or null on failure, when the raw name is used
  // instead; free() accepts both.
  char* name = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : typeid(*this).name();
  std::free(name);
  return result;
}

// The base is built first with a PlayerLayer, so layer() already returns it and the downcast
// holds.
PlayerView::PlayerView(const core::Rect& frame)
    : ui::View(ui::PlayerLayer::make(), frame), playerLayer_(std::static_pointer_cast<ui::PlayerLayer>(layer())) {}

PlayerView::~PlayerView() {
  // Inside a destructor typeid sees PlayerView, even when the object was of a subclass.
  core::log("{} released", className());
  // The observers come off while the player and item members still exist.
  removePlayerTimeObserver();
  removePlayerObserverForItem(avPlayerItem);
  for (auto token : appTokens_) core::NotificationCenter::defaultCenter().removeObserver(token);
}

std::shared_ptr<ui::PlayerLayer> PlayerView::playerLayer() const { return playerLayer_; }

void PlayerView::awakeFromNib() {
  ui::View::awakeFromNib();
  std::weak_ptr<View> weak = weak_from_this();
  // Shared by the handlers below: it locks the view when called and gives null once the view is
  // gone.
  auto self = [weak] { return std::static_pointer_cast<PlayerView>(weak.lock()); };
  tap_ = std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer&) {
    if (auto view = self()) view->playAction();
  });
  addGestureRecognizer(tap_);
  auto& center = core::NotificationCenter::defaultCenter();
  appTokens_.push_back(
      center.addObserver(ui::ApplicationWillResignActiveNotification, nullptr, [self](const core::Notification&) {
        if (auto view = self()) view->appWillResignActive();
      }));
  appTokens_.push_back(
      center.addObserver(ui::ApplicationDidBecomeActiveNotification, nullptr, [self](const core::Notification&) {
        if (auto view = self()) view->appDidBecomeActive();
      }));
  isPLayerItemReadyForPlay = false;
}

// ---- loading ----

void PlayerView::setup(std::shared_ptr<wickbase::VideoExportModel> exportModel, bool setPlayer) {
  // A null model reloads the one from an earlier call; if there never was one, nothing is loaded.
  if (exportModel) model = std::move(exportModel);
  if (!model) return;
  updatePlayerAndPlayerItemWithAsset(model->composition, model->avVidCompositionPlayable, model->audioMix, setPlayer);
  setPlayerProgress(0);
}

void PlayerView::setupWith(std::shared_ptr<media::Asset> asset, bool setPlayer) {
  updatePlayerAndPlayerItemWithAsset(std::move(asset), nullptr, nullptr, setPlayer);
  setPlayerProgress(0);
}

void PlayerView::updatePlayerAndPlayerItemWithAsset(std::shared_ptr<media::Asset> asset,
                                                    std::shared_ptr<media::MutableVideoComposition> videoComposition,
                                                    std::shared_ptr<media::MutableAudioMix> audioMix,
                                                    bool shouldSetPlayer) {
  // When false, the old time observer stays on until timeController() removes it further down.
  if (shouldSetPlayer) {
    removePlayerTimeObserver();
    avPlayer.reset();
  }
  // Has to precede the new item, because the removal needs the old item and the token that
  // addPlayerObserverForItem() overwrites.
  removePlayerObserverForItem(avPlayerItem);
  if (avPlayerItem && avPlayerItemVideoOutput) avPlayerItem->removeOutput(avPlayerItemVideoOutput);
  // Both flags are cleared before the new item is observed, so its ReadyToPlay can start a fade of
  // its own.
  isPLayerItemReadyForPlay = false;
  isAnimationBlockInitiated = false;
  // Makes a snapshot wait begun for an earlier item see a different number and stop.
  ++*loadGeneration_;
  avPlayerItem.reset();
  avPlayerItemVideoOutput.reset();

  avPlayerItem = media::PlayerItem::playerItemWithAsset(std::move(asset));
  avPlayerItem->setVideoComposition(std::move(videoComposition));
  avPlayerItem->setAudioMix(std::move(audioMix));
  avPlayerItemVideoOutput = media::PlayerItemVideoOutput::make();
  avPlayerItem->addOutput(avPlayerItemVideoOutput);
  avPlayer = media::Player::playerWithPlayerItem(avPlayerItem);
  addPlayerObserverForItem(avPlayerItem);
  // With NO the layer keeps the player it shows; the new one drives the labels unseen.
  if (shouldSetPlayer) setPlayer(avPlayer);
  makePlayerDeactive();
  timeController();
  // Comes after the counter moved on, so the wait captures this load's number.
  forceRemoveImgViewPlayerSnapshot();
  setPlayerProgress(0);
}

void PlayerView::setVideoPlayerComposition(std::shared_ptr<media::MutableVideoComposition> videoComposition) {
  // Changes the current item in place, without a reload or a new player.
  if (avPlayerItem) avPlayerItem->setVideoComposition(std::move(videoComposition));
}

// ---- playback ----

void PlayerView::playAction() {
  // The delegate is told before the state changes, so in its callback isPlayerActive still has the
  // old value.
  auto d = delegate();
  if (isPlayerActive) {
    if (d) d->playerWillPause();
    makePlayerDeactive();
  } else {
    if (d) d->playerWillPlay();
    makePlayerActive();
  }
}

void PlayerView::makePlayerActive() {
  if (auto button = playButton.lock()) button->setHidden(true);
  if (avPlayer) avPlayer->play();
  isPlayerActive = true;
}

void PlayerView::makePlayerDeactive() {
  if (auto button = playButton.lock()) button->setHidden(false);
  if (avPlayer) avPlayer->pause();
  isPlayerActive = false;
}

void PlayerView::stop() {
  makePlayerDeactive();
  // Zero tolerance on both sides asks for exactly the start.
  if (avPlayer) avPlayer->seekToTime(core::Time::zero(), core::Time::zero(), core::Time::zero());
}

core::Time PlayerView::getCurrentTime() const { return avPlayer ? avPlayer->currentTime() : core::Time::zero(); }

void PlayerView::seekTime(core::Time time) {
  if (!avPlayer) return;
  // Only a numeric zero takes the seek without tolerances; other times ask for the exact position.
  if (time.isNumeric() && time.seconds() == 0.0)
    avPlayer->seekToTime(time);
  else
    avPlayer->seekToTime(time, core::Time::zero(), core::Time::zero());
}

void PlayerView::setPlayerVolume(double volume) {
  if (avPlayer) avPlayer->setVolume(static_cast<float>(volume));
}

// Polls off the main queue until the item is ready, then uncovers the player and starts it on the
// main queue. After check 300 it plays anyway and marks the item ready. The wait is not tied to
// loadGeneration_: a load in the meantime clears the flag, and the same wait goes on for the new
// item within its original time limit.
void PlayerView::makePlayerActiveWhenPlayerItemReadyForPlay() {
  std::weak_ptr<View> weak = weak_from_this();
  auto check = std::make_shared<std::function<void(int)>>();
  // A strong self-capture would be a cycle that is never freed; the queued block owns the function
  // between checks instead.
  std::weak_ptr<std::function<void(int)>> weakCheck = check;
  const double started = core::Clock::current().now();
  *check = [weak, weakCheck, started](int checks) {
    auto view = std::static_pointer_cast<PlayerView>(weak.lock());
    if (!view) return;
    if (!view->isPLayerItemReadyForPlay && checks < kReadyChecks) {
      if (auto next = weakCheck.lock()) scheduleCheck(started, checks + 1, [next, checks] { (*next)(checks + 1); });
      return;
    }
    // Views are touched only on the main queue, and the view is locked again because it may have
    // gone in between.
    core::Queue::main().async([weak] {
      auto v = std::static_pointer_cast<PlayerView>(weak.lock());
      if (!v) return;
      v->removeSnapshotView();
      v->isPLayerItemReadyForPlay = true;
      v->makePlayerActive();
    });
  };
  core::Queue::global(core::Queue::Priority::High).async([check] { (*check)(0); });
}

// ---- progress ----

void PlayerView::timeController() {
  // Removing the previous observer first keeps it to one at a time.
  removePlayerTimeObserver();
  if (!avPlayer) return;
  std::weak_ptr<View> weak = weak_from_this();
  // 0.001 * 1e9 gives 1,000,000 units of a nanosecond, one millisecond. The main queue is named
  // because the callback changes views.
  idTimeObserver = avPlayer->addPeriodicTimeObserverForInterval(
      core::Time::make(static_cast<int64_t>(kObserverInterval * 1e9), 1'000'000'000), &core::Queue::main(),
      [weak](core::Time time) {
        if (auto view = std::static_pointer_cast<PlayerView>(weak.lock())) view->setPlayerProgress(time.seconds());
      });
}

void PlayerView::removePlayerTimeObserver() {
  if (!idTimeObserver) return;
  // Removed from the player it was added to, also when that is no longer avPlayer.
  if (auto owner = idTimeObserver->player()) owner->removeTimeObserver(idTimeObserver);
  // Cleared so that a second call returns at once.
  idTimeObserver.reset();
}

void PlayerView::setPlayerProgress(double seconds) {
  if (!avPlayerItem) return;
  const double duration = avPlayerItem->duration().seconds();
  // Zero would be a divisor in the progress formula. A NaN duration is not equal to 0, passes, and
  // is caught by the isnan tests there.
  if (duration == 0.0) return;
  updateProgressWithCurrentTime(seconds, duration);
}

void PlayerView::updateProgressWithCurrentTime(double currentTime, double endTime) {
  auto start = lblSeekTimeStart.lock();
  auto end = lblSeekTimeEnd.lock();
  auto foreground = progressForgroundView.lock();
  auto background = progressBackgroundView.lock();
  // The first update makes the labels and bars opaque; later ones skip this.
  if (!isProgressComponentsVisible) {
    for (ui::View* v :
         {static_cast<ui::View*>(start.get()), static_cast<ui::View*>(end.get()), foreground.get(), background.get()})
      if (v) v->layer()->setOpacity(1.0);
    isProgressComponentsVisible = true;
  }
  // The cast drops the fraction, so 3.9 s shows as 3.
  if (start) start->updateTimeLabel(static_cast<int32_t>(currentTime));
  if (end && !std::isnan(endTime)) end->updateTimeLabel(static_cast<int32_t>(endTime));
  const double fullWidth = background ? background->frame().size.width : 0.0;
  // At 3 s of 12 this is 100 - 9 * 100 / 12 = 25 percent, or 50 points of a 200-point background.
  // Without a background the width is 0.
  const double width = (100.0 - (endTime - currentTime) * 100.0 / endTime) * fullWidth / 100.0;
  // With an unknown duration the width is NaN and the bar keeps its size.
  if (foreground && !std::isnan(width)) {
    core::Rect frame = foreground->frame();
    frame.size.width = width;
    foreground->setFrame(frame);
  }
}

// ---- stills ----

std::shared_ptr<ui::Image> PlayerView::getAVPlayerScreenshot() {
  if (!avPlayerItemVideoOutput || !avPlayer) return nullptr;
  // Reads the frame from the item's video output at the player's current time, not from the layer.
  return imageFromPixelBuffer(avPlayerItemVideoOutput->copyPixelBufferForItemTime(avPlayer->currentTime()));
}

void PlayerView::createCurrentPlayerSnapshot() {
  imgPlayerSnapshot.reset();
  imgPlayerSnapshot = getAVPlayerScreenshot();
  if (!imgViewPlayerSnapshot) {
    // Uses frame() and not bounds(), since the still becomes a sibling of this view in the
    // superview.
    imgViewPlayerSnapshot = std::make_shared<ui::ImageView>(frame());
    imgViewPlayerSnapshot->setContentMode(ui::ContentMode::ScaleAspectFit);
  }
  imgViewPlayerSnapshot->setImage(nullptr);
  imgViewPlayerSnapshot->setImage(imgPlayerSnapshot);
  // When no frame could be read, black covers the player instead.
  imgViewPlayerSnapshot->setBackgroundColor(imgPlayerSnapshot ? ui::Color::clearColor() : ui::Color::blackColor());
  imgViewPlayerSnapshot->setFrame(frame());
  // An earlier fade leaves the reused view at alpha 0.
  imgViewPlayerSnapshot->setAlpha(1.0);
  if (ui::View* parent = superview()) parent->addSubview(imgViewPlayerSnapshot);  // on top of the others
}

void PlayerView::removeSnapshotView() {
  if (imgViewPlayerSnapshot) imgViewPlayerSnapshot->removeFromSuperview();
}

// Takes the still away if the item does not become ready within the wait. If it does, the check
// just ends, because the fade removes the still itself.
void PlayerView::forceRemoveImgViewPlayerSnapshot() {
  std::weak_ptr<View> weak = weak_from_this();
  // The wait belongs to this load: a newer item starts its own.
  const uint64_t generation = loadGeneration_->load();
  // The counter has shared ownership, so the queued blocks can read it without going through the
  // view.
  auto generations = loadGeneration_;
  auto check = std::make_shared<std::function<void(int)>>();
  std::weak_ptr<std::function<void(int)>> weakCheck = check;
  const double started = core::Clock::current().now();
  *check = [weak, generation, generations, weakCheck, started](int checks) {
    auto view = std::static_pointer_cast<PlayerView>(weak.lock());
    if (!view || generations->load() != generation || view->isPLayerItemReadyForPlay) return;
    if (checks < kReadyChecks) {
      if (auto next = weakCheck.lock()) scheduleCheck(started, checks + 1, [next, checks] { (*next)(checks + 1); });
      return;
    }
    core::Queue::main().async([weak, generation, generations] {
      auto v = std::static_pointer_cast<PlayerView>(weak.lock());
      // Compared once more, because another load may have happened between queueing and running.
      if (!v || generations->load() != generation) return;
      v->isPLayerItemReadyForPlay = true;
      v->removeSnapshotView();
    });
  };
  core::Queue::global(core::Queue::Priority::High).async([check] { (*check)(0); });
}

// ---- player and item ----

std::shared_ptr<media::Player> PlayerView::player() const {
  // The layer holds a PlayerFrameSource around the player; another kind of source, or none, gives
  // null.
  auto source = std::dynamic_pointer_cast<PlayerFrameSource>(playerLayer_->player());
  return source ? source->player() : nullptr;
}

void PlayerView::setPlayer(std::shared_ptr<media::Player> player) {
  playerLayer_->setPlayer(player ? std::make_shared<PlayerFrameSource>(std::move(player)) : nullptr);
}

void PlayerView::removeCurrentPlayerItemFromPlayer() {
  // Observers go before the resets, since removal needs the item pointer.
  removePlayerTimeObserver();
  removePlayerObserverForItem(avPlayerItem);
  avPlayer.reset();
  avPlayerItem.reset();
  setPlayer(nullptr);
}

void PlayerView::setPlayerTransform(const core::AffineTransform& transform) {
  core::AffineTransform turned = transform;
  turned.tx = 0;  // rotation, scale and shear only
  turned.ty = 0;
  setTransform(core::AffineTransform::identity());
  setTransform(turned);
  // The still gets the same transform, so it keeps covering the turned video.
  if (imgViewPlayerSnapshot) {
    imgViewPlayerSnapshot->setTransform(core::AffineTransform::identity());
    imgViewPlayerSnapshot->setTransform(turned);
  }
}

void PlayerView::addPlayerObserverForItem(const std::shared_ptr<media::PlayerItem>& item) {
  if (!item) return;
  std::weak_ptr<View> weak = weak_from_this();
  // Passing the item as sender limits the notification to this item, not to others playing
  // elsewhere.
  itemEndToken_ = core::NotificationCenter::defaultCenter().addObserver(
      media::PlayerItemDidPlayToEndTimeNotification, item.get(), [weak](const core::Notification&) {
        // Moves to the main queue, as the handler changes the button and labels.
        core::Queue::main().async([weak] {
          if (auto view = std::static_pointer_cast<PlayerView>(weak.lock())) view->itemDidFinishPlaying();
        });
      });
  // Registered under `this`, the key removePlayerObserverForItem() uses.
  item->addStatusObserver(this, [weak](media::PlayerItem& changed) {
    if (auto view = std::static_pointer_cast<PlayerView>(weak.lock())) view->statusChanged(changed);
  });
}

void PlayerView::removePlayerObserverForItem(const std::shared_ptr<media::PlayerItem>& item) {
  if (!item) return;
  if (itemEndToken_) core::NotificationCenter::defaultCenter().removeObserver(itemEndToken_);
  // 0 stands for no registration, so a repeated call does not remove the token twice.
  itemEndToken_ = 0;
  if (!item->removeStatusObserver(this)) core::log("Observer not exist");
}

void PlayerView::statusChanged(media::PlayerItem& item) {
  // An item replaced in the meantime may still report; only the current one counts.
  if (&item != avPlayerItem.get() || item.status() != media::PlayerItemStatus::ReadyToPlay) return;
  {
    // Makes test and set one step, so two reports at once start one fade. The lock is released
    // before the animation begins.
    std::lock_guard lock(fadeMutex_);
    if (isAnimationBlockInitiated) return;
    isAnimationBlockInitiated = true;
  }
  fadeOutSnapshot();
}

void PlayerView::fadeOutSnapshot() {
  std::weak_ptr<View> weak = weak_from_this();
  // The closures own this still, so the fade can finish after the view is gone. Without a still
  // the animation runs all the same, and its completion marks the item ready.
  auto still = imgViewPlayerSnapshot;
  ui::View::animate(
      kSnapshotFade,
      [still] {
        if (still) still->setAlpha(0.0);
      },
      [weak, still](bool) {
        if (still) still->removeFromSuperview();
        if (auto view = std::static_pointer_cast<PlayerView>(weak.lock())) view->isPLayerItemReadyForPlay = true;
      });
}

// ---- notifications ----

void PlayerView::itemDidFinishPlaying() {
  // Rewinds and pauses before telling the delegate, so a delegate that starts playback again is
  // not undone by these steps.
  if (avPlayer) avPlayer->seekToTime(core::Time::zero(), core::Time::zero(), core::Time::zero());
  setPlayerProgress(0);
  makePlayerDeactive();
  if (auto d = delegate()) d->playerReachEnd();
}

// Pausing this way also brings the play button back; appDidBecomeActive() does not resume but
// leaves that to the delegate.
void PlayerView::appWillResignActive() { makePlayerDeactive(); }

void PlayerView::appDidBecomeActive() {
  if (auto d = delegate()) d->appDidBecomeActive();
}

}  // namespace sonvelle

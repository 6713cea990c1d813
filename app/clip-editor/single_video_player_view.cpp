/*
 * Adds the clip editor's behaviour to the general player: usage events, control of the idle timer
 * and reports to two listeners. The overrides call the base player for playback itself and pass
 * time and end of item on to the listeners, which are held weakly and may be absent.
 * previewAudioMix is independent of the view and builds the volume settings for the audio tracks
 * of a composition.
 */
#include "app/clip-editor/single_video_player_view.h"

#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "app/services/mrw_app_idle_handler.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"

namespace sonvelle {

void SingleVideoPlayerView::playAction() {
  // The button name follows the state before the tap: an active player logs pause.
  EventTracker::tagEvent(events::kClicked,
                         {{"screen name", "video edit"}, {"button name", isPlayerActive ? "pause" : "play"}});
  if (auto first = delegate.lock()) first->playPressed();
  PlayerView::playAction();
}

void SingleVideoPlayerView::makePlayerActive() {
  PlayerView::makePlayerActive();
  // boolShouldHandleAppIdleOption must keep its value while the player is active. If it were
  // cleared in between, makePlayerDeactive would skip the call that turns the idle timer back on.
  if (boolShouldHandleAppIdleOption) MRWAppIdleHandler::setIdleTimerDisabled(true);
}

void SingleVideoPlayerView::makePlayerDeactive() {
  PlayerView::makePlayerDeactive();
  if (boolShouldHandleAppIdleOption) MRWAppIdleHandler::setIdleTimerDisabled(false);
}

void SingleVideoPlayerView::setPlayerProgress(double seconds) {
  // A time change while the player is inactive counts as manual, such as one caused by seeking.
  bool manual = !isPlayerActive;
  if (auto first = delegate.lock()) first->syncPlayerProgress(seconds, manual);
  if (auto second = singleVideoPlayerViewDelegate.lock()) second->syncPlayerProgress(seconds, manual);
}

void SingleVideoPlayerView::appWillResignActive() {
  makePlayerDeactive();
  if (auto first = delegate.lock()) first->playPressed();
}

void SingleVideoPlayerView::itemDidFinishPlaying() {
  core::log("Finished playing!!!!");
  std::weak_ptr<ui::View> weak = weak_from_this();
  core::Queue::main().async([weak] {
    // Casting an expired pointer gives null, so the check below also covers a view released before
    // this runs.
    auto self = std::static_pointer_cast<SingleVideoPlayerView>(weak.lock());
    if (!self) return;
    self->makePlayerDeactive();
    if (auto first = self->delegate.lock()) first->playerReachEnd();
    if (auto second = self->singleVideoPlayerViewDelegate.lock()) second->playerReachEnd();
  });
}

std::shared_ptr<media::MutableAudioMix> previewAudioMix(const media::Asset& composition, bool clipHasAudio,
                                                        bool varispeed) {
  auto mix = media::MutableAudioMix::audioMix();
  bool first = true;
  for (const auto& track : composition.tracksWithMediaType(media::MediaType::Audio)) {
    auto parameters = media::MutableAudioMixInputParameters::audioMixInputParametersWithTrack(track);
    // With three tracks and clipHasAudio the volumes are 1, 0, 0; without it they are 0, 0, 0.
    if (first && clipHasAudio) {
      parameters->setVolume(1.0f, core::Time::zero());
      if (varispeed) parameters->setAudioTimePitchAlgorithm(media::AudioTimePitchAlgorithm::Varispeed);
    } else {
      parameters->setVolume(0.0f, core::Time::zero());
    }
    // Cleared even when the first track was silenced, so no later track takes its place.
    first = false;
    mix->inputParameters.push_back(parameters);
  }
  core::log("Audio Mix Parameter {}", mix->inputParameters.size());
  return mix;
}

}  // namespace sonvelle

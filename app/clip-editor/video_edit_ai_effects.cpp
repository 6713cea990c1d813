// The clip editor's AI tool: the person mask it needs, and effect ranges recorded from holds on
// the picker's tiles while the clip plays.
#include <algorithm>

#include "app/clip-editor/video_edit_screen.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/player.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {
constexpr int64_t kAIEffectCategory = 1;

std::shared_ptr<SNVLDataController> facade() { return SNVLDataController::sharedInstance(); }
}  // namespace

// Playhead kept across a mask export, written by prepareForAIEffect and read when the export ends.
// Being a function static, it is one value shared by all screen objects.
core::Time& VideoEditScreen::maskResumeTime() {
  static core::Time time = core::Time::invalid();
  return time;
}

void VideoEditScreen::connectAIEffectPanel() {
  auto me = std::static_pointer_cast<VideoEditScreen>(shared_from_this());
  if (auto picker = aiEffectPanel->effectCV.lock())
    picker->effectCVDelegateForEditController = std::static_pointer_cast<EffectCVDelegate>(me);
  if (auto timeline = aiEffectPanel->timeline.lock())
    timeline->timelineViewDelegate = std::static_pointer_cast<TimelineViewDelegate>(me);
}

core::Time VideoEditScreen::playerTime() const {
  core::Time t = videoplayer_ ? videoplayer_->getCurrentTime() : core::Time::zero();
  // Callers get zero rather than an invalid time when there is no player or it reports a
  // non-numeric time, so they can compare and store the result directly.
  return t.isNumeric() ? t : core::Time::zero();
}

core::Time VideoEditScreen::getCMTimeWithSeconds(double seconds) const {
  int32_t timescale = 600;
  if (curVideoProperty && curVideoProperty->avVideoAsset) {
    // Taking the asset's timescale gives the made times the clip's own units; 600 is the fallback
    // when the asset or a usable duration is absent.
    core::Time duration = curVideoProperty->avVideoAsset->duration();
    if (duration.isNumeric() && duration.timescale > 0) timescale = duration.timescale;
  }
  return core::Time::makeWithSeconds(seconds, timescale);
}

void VideoEditScreen::resetAIEffectTimelineView() {
  if (auto timeline = aiEffectPanel->timeline.lock()) timeline->realodTimelineView();
}

// ---- The person mask ----

void VideoEditScreen::prepareForAIEffect() {
  if (facade()->getMaskUrl()) return;
  // The time and the snapshot are taken while the item is still attached, before the removal below
  // leaves nothing to read them from.
  maskResumeTime() = playerTime();
  videoplayer_->makePlayerDeactive();
  videoplayer_->createCurrentPlayerSnapshot();
  videoplayer_->removeCurrentPlayerItemFromPlayer();
  if (!humanGenerator) humanGenerator = HumanMaskGenerator::make();
  ui::Application::shared().setIdleTimerDisabled(true);
  humanGenerator->delegate = std::static_pointer_cast<HumanMaskGeneratorDelegate>(
      std::static_pointer_cast<VideoEditScreen>(shared_from_this()));
  humanGenerator->generateMask();
}

// May arrive on the export's thread: the mask is stored there (the model locks it), the rest
// runs on the main queue.
void VideoEditScreen::maskGenerationCompletedWithUrl(const std::optional<core::URL>& url) {
  if (url) facade()->setMaskUrl(*url);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::Queue::main().async([weak, url] {
    auto me = std::static_pointer_cast<VideoEditScreen>(weak.lock());
    if (!me) return;
    // Dropped here on the main queue rather than inside the generator's own callback, where it
    // could destroy the object while its code is still running.
    me->humanGenerator.reset();
    core::log("Mask generation completed {}", url ? url->path() : std::string("(null)"));
    me->reinitRequiredThingsWithVideoPlayer(std::make_shared<int>(1));  // rebuilds and updates the player
    // The seek follows the rebuild, since it has to act on the new player item.
    if (maskResumeTime().isValid()) me->videoplayer_->seekTime(maskResumeTime());
    ui::Application::shared().setIdleTimerDisabled(false);
    me->setViewsAfterMaskGeneration();
  });
}

void VideoEditScreen::setViewsAfterMaskGeneration() {
  // Decides by the stored mask: an export that ends without a URL on a clip that had none falls
  // back to the Trim tool.
  if (facade()->getMaskUrl())
    aiEffectPanel->maskGenerationFinished();
  else
    activeVEToolBarFor("Trim");
}

void VideoEditScreen::appWillResignActive() {
  if (humanGenerator) humanGenerator->cancelAction();
}

// ---- Holds ----

void VideoEditScreen::startFilterSelectionWithIntIndex(int64_t row) {
  // Read before playback starts, so the range begins at the time that was showing when the hold
  // began.
  core::Time t = playerTime();
  makePlayerActive();
  if (auto timeline = aiEffectPanel->timeline.lock()) timeline->startTimelineColoringWithIntIndex(row);
  selectionStartTime = t;
  facade()->startFilterSelection(row, kAIEffectCategory, t);
}

void VideoEditScreen::endFilterSelectionWithIntIndex(int64_t row) {
  core::Time now = playerTime();
  makePlayerDeactive();
  if (auto timeline = aiEffectPanel->timeline.lock()) timeline->endTimelineColoring();
  // Released before the press time (a seek during the hold): an empty range at its start.
  if (selectionStartTime.isValid())
    facade()->endFilterSelection(row, kAIEffectCategory, std::max(selectionStartTime, now));
  // An invalid start means no hold is open; a second release then finds nothing to store and just
  // pauses.
  selectionStartTime = core::Time::invalid();
}

void VideoEditScreen::syncPlayerProgress(double seconds, bool manual) {
  if (!isAIEffectToolSelected()) return;
  double end = facade()->getVideoEndTime();
  if (manual) {
    // A scrub moves only the threshold: with a trim end of 10 s, scrubbing to 12 s stores 10.
    lastflPlayerTimeOfScroll = std::min(seconds, end);
    return;
  }
  if (seconds >= end) return playerReachEnd();
  // Ticks from before the scrubbed time would pull the pointer back, so they are dropped.
  if (seconds < lastflPlayerTimeOfScroll) return;
  if (auto timeline = aiEffectPanel->timeline.lock()) {
    timeline->updateTimelinePositonTo(seconds);
    timeline->adjustColorLayerWidthWithPlayerProgress();
    timeline->removeColorFromTimelineWithPlayerProgressToApplyOriginal();
  }
}

// The trimmed part has played: an open range closes at the trim end, and playback goes back to
// the trim start, paused.
void VideoEditScreen::playerReachEnd() {
  if (!isAIEffectToolSelected()) return;
  auto timeline = aiEffectPanel->timeline.lock();
  if (timeline) {
    timeline->endTimelineColoring();
    timeline->updateTimeLinePositionToStart();
  }
  if (selectionStartTime.isValid()) {
    core::Time end = getCMTimeWithSeconds(facade()->getVideoEndTime());
    facade()->endFilterSelection(0, kAIEffectCategory, std::max(selectionStartTime, end));
    selectionStartTime = core::Time::invalid();
  }
  lastflPlayerTimeOfScroll = facade()->getVideoStartTime();
  videoplayer_->seekTime(getCMTimeWithSeconds(lastflPlayerTimeOfScroll));
  // The hold was cleared above, so this stores no range and only pauses and ends the colouring;
  // with an open hold it would use the playhead after the rewind.
  endFilterSelectionWithIntIndex(0);
}

void VideoEditScreen::updatePlayerThumb() {
  auto player = videoplayer_->player();
  if (player && player->rate() != 0) return;
  videoplayer_->createCurrentPlayerSnapshot();
  // updatePlayer() hands the player its asset again, so the time is read first and sought
  // afterwards.
  core::Time t = playerTime();
  updatePlayer();
  videoplayer_->seekTime(t);
}

// ---- Timeline questions ----

void VideoEditScreen::pausePlayer() { videoplayer_->pause(); }

void VideoEditScreen::isVideoTrimmedWithCompletion(const std::function<void(bool)>& completion) {
  // Answering clears the flag, so one trim is reported as true once and the next question gets
  // false.
  completion(isVideoTrimmed);
  isVideoTrimmed = false;
}

void VideoEditScreen::getPlayerCurrentTimeWithCompletion(const std::function<void(core::Time)>& completion) {
  completion(playerTime());
}

void VideoEditScreen::setPlayerSeekTimeToTime(core::Time time) {
  core::log("paler Seek time");
  videoplayer_->seekTime(time);
}

}  // namespace sonvelle

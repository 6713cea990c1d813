/*
 * Runs the trim screen for one music record. getMusicProperties copies the record into members,
 * setUp turns them into handle positions, and the pan handlers turn handle positions back into
 * timeStart and timeEnd. A player previews the piece while a timer calls syncProgress to draw the
 * playhead and stop at timeEnd. Edits stay in the members and tool views until Done or a confirmed
 * Delete writes them to the record; Back drops them. boolPlayerPaused is shared by all playback
 * code and is true while the music plays, false while it is stopped.
 */
#include "app/editor/audio_editing_view_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/editor/music_placement.h"
#include "app/editor/text_button.h"
#include "app/music/mrw_music_wave_manager.h"
#include "app/services/app_bundle.h"
#include "app/services/device_detector.h"
#include "app/services/mrw_app_idle_handler.h"
#include "app/services/view_effects.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/queue.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/storyboard.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

namespace {
// Trim times are counted in thirtieths of a second, so 1.5 s is stored as 45 units.
constexpr int32_t kTimescale = 30;
constexpr double kMargin = 0.01;  // the piece never starts at exactly 0 nor ends at the file's end
constexpr double kTimerInterval = 0.01;
constexpr double kHandleWidth = 20;
constexpr double kProgressHeight = 4;
// Half the width of the 6-point bar drawn in a handle, so the dimmed area ends at that bar's inner
// edge.
constexpr double kEraseOverlap = 3;
constexpr double kStripX = 40, kStripY = 140, kStripHeight = 70;
// setGesture reads these tags to decide which pan handler a handle gets.
constexpr int kLeftHandleTag = 1, kRightHandleTag = 2;

ui::Color accent() { return AppBundle::color("Color_Accent").value_or(ui::Color::rgb255(255, 106, 32)); }

std::shared_ptr<ui::Label> timeLabel(const core::Rect& frame, ui::TextAlignment alignment) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setFont(ui::Font::systemFont(12));
  l->setTextColor(ui::Color::white(1, 0.7));
  l->setTextAlignment(alignment);
  return l;
}

// An invalid time counts as not zero, so callers that pass the negated result ask for an exact
// seek in that case.
bool zeroTime(const core::Time& t) { return t.isValid() && t.seconds() == 0; }
}  // namespace

void AudioEditingViewController::registerScene(const std::string& storyboard) {
  ui::Storyboard::registerViewController(
      storyboard, kIdentifier, [](ui::Storyboard&) { return std::make_shared<AudioEditingViewController>(); });
}

AudioEditingViewController::AudioEditingViewController() { setTitle("Trim Audio Screen"); }

// Covers a screen that goes away without passing through the closing methods. The observers are
// registered under this object's address, so they have to be removed before it becomes invalid.
AudioEditingViewController::~AudioEditingViewController() {
  core::NotificationCenter::defaultCenter().removeObserversFor(this);
  if (timerProgress) timerProgress->invalidate();
}

// ---- Record in, record out ----

void AudioEditingViewController::getMusicProperties() {
  // intSelectedMusicNo must be set before this call, and the call must come before viewWillAppear,
  // because setUp reads the members filled here. With no record at that index, mProperty ends up
  // null and the other members keep their earlier values.
  mProperty =
      reelforge::DataController::sharedInstance()->getMusicPropertyOfIndex(static_cast<int32_t>(intSelectedMusicNo));
  if (!mProperty) return;
  core::log("MusicProperty ==> {}", mProperty->avMusicAsset ? mProperty->avMusicAsset->duration().seconds() : 0.0);
  avMusicAsset = mProperty->avMusicAsset;
  timeStart = mProperty->timeStart;
  timeEnd = mProperty->timeEnd;
  boolWasTrimmed = mProperty->boolTrimmed;
  flVolume = mProperty->flVolume;
  flStartX = mProperty->flLeftPosition;
  flEndX = mProperty->flRightPosition;
  strMusicName = mProperty->strMusicName.value_or("");
}

void AudioEditingViewController::updateMusicProperties() {
  core::log("Music Property {} {} {} {}", timeStart.seconds(), timeEnd.seconds(), flVolume,
            viewToolFadeIn->boolToolIsSelected ? "YES" : "NO");
  // The record is looked up again by index and nothing is written if it is gone. The three
  // switches are read from the tool views, which are the only place their current state is held,
  // so the views must exist by now.
  auto record =
      reelforge::DataController::sharedInstance()->getMusicPropertyOfIndex(static_cast<int32_t>(intSelectedMusicNo));
  if (!record) return;
  record->timeStart = timeStart;
  record->timeEnd = timeEnd;
  record->flVolume = flVolume;
  record->boolFadeIn = viewToolFadeIn->boolToolIsSelected;
  record->boolFadeOut = viewToolFadeOut->boolToolIsSelected;
  record->boolLoop = viewToolLoop->boolToolIsSelected;
  // These are the handles' centre x positions in points, not times. Together with boolTrimmed they
  // let the next setUp put the handles back where they were left.
  record->flLeftPosition = flStartX;
  record->flRightPosition = flEndX;
  record->boolTrimmed = true;
}

void AudioEditingViewController::feature(const std::string& name) {
  if (tagEvent) tagEvent("Feature used", {{"screen name", "audio edit"}, {"feature name", name}});
}

// Has to run after updateMusicProperties: it compares the record just written with mpCurrent, the
// copy taken when the screen appeared.
void AudioEditingViewController::fireEvent() {
  auto record =
      reelforge::DataController::sharedInstance()->getMusicPropertyOfIndex(static_cast<int32_t>(intSelectedMusicNo));
  if (!record || !mpCurrent) return;
  if (record->flVolume != mpCurrent->flVolume) feature("volume changed");
  // Only the length of the piece is compared. Moving it from 5-15 s to 8-18 s keeps 10 s and is
  // not reported as trimmed, while 5-12 s is.
  const auto kept = [](const reelforge::MusicProperty& m) { return (m.timeEnd - m.timeStart).seconds(); };
  if (kept(*record) != kept(*mpCurrent)) feature("trimmed");
  if (record->boolLoop) feature("loop used");
  if (record->boolFadeIn) feature("fade in used");
  if (record->boolFadeOut) feature("fade out used");
}

// ---- Life cycle ----

void AudioEditingViewController::viewDidLoad() {
  // The views come first because setGesture below needs both handles and their tags.
  buildViews();
  // The callback holds a weak pointer, so the registration does not keep the controller alive and
  // a late notification finds nothing to act on.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::NotificationCenter::defaultCenter().addObserver(
      ui::ApplicationWillResignActiveNotification, nullptr,
      [weak](const core::Notification&) {
        if (auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock())) s->makePlayerPause();
      },
      this);
  boolMusicDeleted = false;
  setGesture(viewLeftBar);
  setGesture(viewRightBar);
}

void AudioEditingViewController::viewWillAppear(bool) {
  // setUp takes its whole point-to-second scale from the strip's frame, so the layout must be
  // settled before it runs.
  view()->layoutIfNeeded();
  setUp();
  lblMusicName->setText(strMusicName);
  // This snapshot is the baseline for fireEvent and also the record the wave is drawn from, so it
  // has to be taken before loadMusicWave.
  if (mProperty) mpCurrent = std::static_pointer_cast<reelforge::MusicProperty>(mProperty->copy());
  if (mpCurrent) mpCurrent->copyFrom(mProperty);
  loadMusicWave();
  // The name row is built 40 points high and is cut to 20 on these devices.
  if (DeviceDetector::isNotchIPhone()) {
    auto f = viewNameContainer->frame();
    viewNameContainer->setFrame(core::Rect::make(f.origin.x, f.origin.y, f.size.width, 20));
    view()->layoutIfNeeded();
  }
  updateSliderBackground();
}

void AudioEditingViewController::viewDidAppear(bool) {
  if (tagEvent) tagEvent("Screen", {{"NAME", "audio edit"}});
}

void AudioEditingViewController::viewDidLayoutSubviews() {
  // A layout pass can come before buildViews has made the bar, hence the check. Later passes
  // redraw the gradient for the bar's new size.
  if (viewProgressBG) updateSliderBackground();
}

void AudioEditingViewController::loadMusicWave() {
  // The manager is kept even when there is no record to draw, because the closing methods pass it
  // on for removing the wave.
  waveCreator = MRWMusicWaveManager::shared();
  if (mpCurrent) waveCreator->showFullWaveFor(waveContainer, *mpCurrent);
}

// Sets the scale shared by the handlers: flTotalBound points of strip stand for flTotalDuration
// seconds. On a 375-point screen the strip runs from x 40 to 340, which is 300 points; with a 60 s
// file one second is 5 points, so flMinGap is 5, flTrimBalance 40 and flMaxBound 340.
void AudioEditingViewController::setUp() {
  const auto strip = viewTrimmer->frame();
  flTotalBound = strip.size.width;
  const double seconds = avMusicAsset ? avMusicAsset->duration().seconds() : 0;
  // An unknown duration can arrive as NaN or infinity; it becomes 0, which the later code tests
  // for.
  flTotalDuration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  flTrimBalance = strip.origin.x;
  flMaxBound = strip.origin.x + strip.size.width;
  // A file without duration makes one second infinitely long: every handle move is taken back.
  flMinGap = flTotalDuration > 0 ? flTotalBound / flTotalDuration : INFINITY;
  lblMusicName->setText(strMusicName);
  for (auto& [handle, image] : {std::pair{viewLeftBar, imgViewLeftBar}, std::pair{viewRightBar, imgViewRightBar}}) {
    auto f = handle->frame();
    handle->setFrame(core::Rect::make(f.origin.x, strip.origin.y, f.size.width, strip.size.height));
    auto fi = image->frame();
    image->setFrame(core::Rect::make(fi.origin.x, 0, fi.size.width, strip.size.height));
  }
  const double midY = strip.origin.y + strip.size.height / 2;
  // A record trimmed before gets its saved centres back; otherwise the handles go to the two ends
  // of the strip and the whole file is selected.
  if (boolWasTrimmed) {
    viewLeftBar->setCenter({flStartX, midY});
    viewRightBar->setCenter({flEndX, midY});
    flLeftPosition = flStartX;
    flRightPosition = flEndX;
  } else {
    viewLeftBar->setCenter({flTrimBalance, midY});
    viewRightBar->setCenter({flMaxBound, midY});
    flLeftPosition = flTrimBalance;
    flRightPosition = flTrimBalance + strip.size.width;
    flStartX = flLeftPosition;
    flEndX = flRightPosition;
  }
  // An x of 0 lies left of the handle, so the bar gets no width and waits at the left handle. This
  // and setTrimEraseView read the handles' centres, so both must follow the placement above.
  updateSeekProgressFor(0);
  view()->bringSubviewToFront(viewLeftBar.get());
  view()->bringSubviewToFront(viewRightBar.get());
  setTrimEraseView();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // The player is made in a later turn of the main queue, after the rest of this method has run.
  // The weak pointer covers a screen that is gone by then.
  core::Queue::main().async([weak] {
    if (auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock())) s->createVideoPlayer();
  });
  showTimeLabels();
  slVolume->setValue(flVolume);
  // Reads the slider's value, so it must come after setValue.
  updateSliderViewProgress();
  viewToolLoop->markToolAsSelected(mProperty && mProperty->boolLoop);
  viewToolFadeIn->markToolAsSelected(mProperty && mProperty->boolFadeIn);
  viewToolFadeOut->markToolAsSelected(mProperty && mProperty->boolFadeOut);
}

// Splits whole seconds for display: 125 becomes minute 2 and second 5.
void AudioEditingViewController::setTime(long seconds) {
  intMinute = seconds / 60;
  intSecond = seconds % 60;
}

void AudioEditingViewController::showTimeLabels() {
  // A time that was never set is invalid and is shown as zero.
  lblStartTime->setText(music_rows::minutesSeconds(timeStart.isValid() ? timeStart.seconds() : 0));
  lblEndTime->setText(music_rows::minutesSeconds(timeEnd.isValid() ? timeEnd.seconds() : 0));
}

// ---- Handles ----

void AudioEditingViewController::setGesture(const std::shared_ptr<ui::View>& handle) {
  handle->setUserInteractionEnabled(true);
  // A view with another tag still takes touches but gets no pan recognizer.
  if (handle->tag() != kLeftHandleTag && handle->tag() != kRightHandleTag) return;
  const bool left = handle->tag() == kLeftHandleTag;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  auto pan = std::make_shared<ui::PanGestureRecognizer>([weak, left](ui::GestureRecognizer& g) {
    auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock());
    if (!s) return;
    if (left)
      s->detectleftPan(g);
    else
      s->detectrightPan(g);
  });
  pan->minimumNumberOfTouches = 1;
  handle->addGestureRecognizer(pan);
}

// Turns a distance in points from the strip's left edge into seconds. With 60 s on 300 points, a
// handle at x 90 is 50 points in and gives 10 s. Callers must subtract flTrimBalance first. A
// strip without width gives 0 instead of a division by zero.
double AudioEditingViewController::getTrimmedTime(double points) const {
  if (!(flTotalBound > 0)) return 0;
  return flTotalDuration / flTotalBound * points;
}

void AudioEditingViewController::detectleftPan(ui::GestureRecognizer& g) {
  auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
  // The movement since the last call, because the translation is set back to zero at the end of
  // this method. Without that reset each step would be added again and the handle would run ahead
  // of the finger.
  const double t = pan.translationInView(viewLeftBar->superview()).x;
  const auto state = g.state();
  if (state == ui::GestureRecognizerState::Began || state == ui::GestureRecognizerState::Changed) {
    flLeftPosition += t;
    if (flLeftPosition < flTrimBalance) flLeftPosition = flTrimBalance;
    // The step is taken back when it leaves one second or less between the handles. With a gap
    // limit of 5 and the right handle at 200, a step of 7 from 190 would give 197, so the handle
    // returns to 190.
    if (flRightPosition - flLeftPosition <= flMinGap) flLeftPosition -= t;
  }
  // Must be set before trimmerDidChange: it keeps that method from stopping the player and makes
  // syncProgress leave the bar alone while the left handle moves.
  boolTrimming = true;
  const auto strip = viewTrimmer->frame();
  viewLeftBar->setCenter({flLeftPosition, strip.origin.y + strip.size.height / 2});
  updateSeekProgressFor(0);
  flStartX = flLeftPosition;
  setTrimEraseView();
  trimmerDidChange();
  // The final call adds no movement of its own; it settles the bar, the dimming and the times at
  // the last position, then lets syncProgress draw again.
  if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled) {
    flStartX = flLeftPosition;
    updateSeekProgressFor(0);
    setTrimEraseView();
    trimmerDidChange();
    boolTrimming = false;
  }
  pan.setTranslation({0, 0}, viewLeftBar->superview());
}

// Mirrors the left handler, with flMaxBound as the outer limit and the same one-second gap. It
// leaves boolTrimming alone, so with the flag clear each step makes trimmerDidChange stop
// playback.
void AudioEditingViewController::detectrightPan(ui::GestureRecognizer& g) {
  auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
  const double t = pan.translationInView(viewRightBar->superview()).x;
  const auto state = g.state();
  if (state == ui::GestureRecognizerState::Began || state == ui::GestureRecognizerState::Changed) {
    flRightPosition += t;
    if (flRightPosition > flMaxBound) flRightPosition = flMaxBound;
    if (flRightPosition - flLeftPosition <= flMinGap) flRightPosition -= t;
  }
  const auto strip = viewTrimmer->frame();
  viewRightBar->setCenter({flRightPosition, strip.origin.y + strip.size.height / 2});
  updateSeekProgressFor(0);
  flEndX = flRightPosition;
  setTrimEraseView();
  trimmerDidChange();
  if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled) {
    flEndX = flRightPosition;
    updateSeekProgressFor(0);
    setTrimEraseView();
    trimmerDidChange();
  }
  pan.setTranslation({0, 0}, viewRightBar->superview());
}

// Dims what is cut off on both sides. Only the handles' centres are read, so it must be called
// after they move. With the strip at 40 to 340 and the handles at 90 and 290, the left shade
// covers 40 to 93 and the right one 287 to 340.
void AudioEditingViewController::setTrimEraseView() {
  const auto strip = viewTrimmer->frame();
  viewLeftErase->setFrame(core::Rect::make(
      strip.origin.x, strip.origin.y, kEraseOverlap + (viewLeftBar->center().x - strip.origin.x), strip.size.height));
  const double rightX = viewRightBar->center().x - kEraseOverlap;
  // The width is held at zero or more in case the handle's centre lies beyond the strip's end.
  viewRightErase->setFrame(
      core::Rect::make(rightX, strip.origin.y, std::max(0.0, strip.maxX() - rightX), strip.size.height));
}

// Turns the handle positions into timeStart and timeEnd, then moves the preview to the end that
// was changed. It works from flLeftPosition and flRightPosition, so the pan handlers update those
// first.
void AudioEditingViewController::trimmerDidChange() {
  if (!boolTrimming) {
    // playerPlayPause is a toggle, so setting the flag to playing first makes the call end in the
    // stopped state whichever state it was in.
    boolPlayerPaused = true;
    playerPlayPause();
  }
  double s = getTrimmedTime(flLeftPosition - flTrimBalance);
  const double e = getTrimmedTime(flRightPosition - flTrimBalance);
  flStartTimeValue = s;
  flEndTimeValue = e;
  if (s <= 0) s = flStartTimeValue = kMargin;
  timeStart = core::Time::makeWithSeconds(s, kTimescale);
  timeEnd = core::Time::makeWithSeconds(e, kTimescale);
  if (e >= flTotalDuration) timeEnd = core::Time::makeWithSeconds(flTotalDuration - kMargin, kTimescale);
  showTimeLabels();
  seekTo(timeStart, false);
  // Comparing with the values of the previous call tells which handle moved: a new start wins,
  // otherwise a new end is shown, and if neither changed the first seek stands.
  if (s != flLastStartTimeValue)
    seekTo(timeStart, !zeroTime(timeStart));
  else if (e != flLastEndTimeValue)
    seekTo(timeEnd, timeEnd.seconds() != flTotalDuration);
  // Stored only after the comparison above, which needs the previous values.
  flLastEndTimeValue = e;
  flLastStartTimeValue = s;
}

// Draws the played part from the left handle's centre to x, given in the same coordinates as the
// handles. With the handle at 90, an x of 150 gives 60 points; an x left of the handle or one that
// is not finite gives no width.
void AudioEditingViewController::updateSeekProgressFor(double x) {
  const double left = viewLeftBar->center().x;
  const double width = std::isfinite(x - left) ? std::max(0.0, x - left) : 0;
  const auto strip = viewTrimmer->frame();
  viewSeekProgress->setFrame(core::Rect::make(left, strip.maxY() - kProgressHeight, width, kProgressHeight));
}

// ---- Preview ----

void AudioEditingViewController::seekTo(core::Time t, bool exact, std::function<void(bool)> done) {
  if (!avPlayer) {
    // Without a player the callback still runs, at once and with false, so playerPlayPause is not
    // left waiting for it.
    if (done) done(false);
    return;
  }
  // Zero tolerance asks for this very moment; infinite tolerance lets the player settle on a
  // nearby one, which is quicker.
  if (exact)
    avPlayer->seekToTime(t, core::Time::zero(), core::Time::zero(), std::move(done));
  else
    avPlayer->seekToTime(t, core::Time::positiveInfinity(), core::Time::positiveInfinity(), std::move(done));
}

void AudioEditingViewController::createVideoPlayer() {
  // The asset is also gone once releaseInternalMemory has run, so a call still queued from setUp
  // then creates nothing.
  if (!avMusicAsset) return;
  avPlayerItem = media::PlayerItem::playerItemWithAsset(avMusicAsset);
  avPlayer = media::Player::playerWithPlayerItem(avPlayerItem);
  // Puts a new player in the stopped state with the play image, using the toggle as in
  // trimmerDidChange.
  boolPlayerPaused = true;
  playerPlayPause();
  seekTo(timeStart, false);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  core::NotificationCenter::defaultCenter().addObserver(
      media::PlayerItemDidPlayToEndTimeNotification, avPlayerItem.get(),
      [weak](const core::Notification&) {
        if (auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock())) s->playerReachEnd();
      },
      this);
  // setUp runs at each appearance and queues this method again; without stopping the earlier
  // timer, several would call syncProgress side by side.
  if (timerProgress) timerProgress->invalidate();
  timerProgress = core::Timer::scheduled(kTimerInterval, true, [weak](core::Timer&) {
    if (auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock())) s->syncProgress();
  });
  avPlayer->setVolume(static_cast<float>(flVolume));
  avPlayer->pause();
  MRWAppIdleHandler::setIdleTimerDisabled(false);
}

// Switches between playing and stopped, and keeps the button image and the idle timer in line with
// it. The screen may go to sleep only while nothing plays.
void AudioEditingViewController::playerPlayPause() {
  // Set when playback ran to timeEnd. The piece is first wound back to its start, and the toggle
  // proper happens in the callback. The flag is cleared before the second call, which would
  // otherwise seek again without end.
  if (boolNeedplayerPlayPause) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    seekTo(timeStart, !zeroTime(timeEnd), [weak](bool) {
      auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock());
      if (!s) return;
      s->boolNeedplayerPlayPause = false;
      s->playerPlayPause();
    });
    return;
  }
  if (boolPlayerPaused) {
    if (avPlayer) avPlayer->pause();
    MRWAppIdleHandler::setIdleTimerDisabled(false);
    btnPlayMusic->setImage(AppBundle::image("audio_play"), ui::ControlStateNormal);
    boolPlayerPaused = false;
  } else {
    if (avPlayer) avPlayer->play();
    MRWAppIdleHandler::setIdleTimerDisabled(true);
    btnPlayMusic->setImage(AppBundle::image("audio_pause"), ui::ControlStateNormal);
    boolPlayerPaused = true;
  }
}

void AudioEditingViewController::btnPlayMusicPressed(const void* sender) {
  // Both events read the flag before playerPlayPause flips it: true means music is playing, so
  // this tap is a pause.
  if (tagEvent)
    tagEvent("Clicked", {{"screen name", "audio edit"}, {"button name", boolPlayerPaused ? "pause" : "play"}});
  // A null sender marks a call made from code, which is not counted as use of the feature.
  if (sender && !boolPlayerPaused) feature("audio played");
  playerPlayPause();
}

void AudioEditingViewController::syncProgress() {
  // Nothing is drawn while the music is stopped, while the left handle moves or when there is no
  // duration to divide by.
  if (!boolPlayerPaused || boolTrimming || !avPlayer || !(flTotalDuration > 0)) return;
  const double c = avPlayer->currentTime().seconds();
  // The inverse of getTrimmedTime plus the strip's offset: with 60 s on 300 points starting at x
  // 40, 12 s lies at 100.
  double x = flTrimBalance + c * flTotalBound / flTotalDuration;
  updateSeekProgressFor(x);
  if (c >= timeEnd.seconds()) {
    avPlayer->pause();
    MRWAppIdleHandler::setIdleTimerDisabled(false);
    seekTo(timeEnd, !zeroTime(timeEnd));
    // The toggle turns this into the stopped state and restores the play image.
    boolPlayerPaused = true;
    playerPlayPause();
    // The last tick may fall short of the handle in points, so the bar is stretched to reach it.
    x = std::max(x, viewRightBar->center().x);
    updateSeekProgressFor(x);
    // Must follow the playerPlayPause call above. Set earlier, it would send that call into its
    // rewind branch, and the playhead would jump to the start instead of resting at the end.
    boolNeedplayerPlayPause = true;
    return;
  }
  // The comparisons are negated so that a position that is not a number also lands on the left
  // handle. Otherwise x is held between the two handles.
  if (!(x > viewLeftBar->center().x)) x = viewLeftBar->center().x;
  if (!(x < viewRightBar->center().x)) x = viewRightBar->center().x;
  updateSeekProgressFor(x);
}

// Answers the end of the whole file, while syncProgress watches for timeEnd. It moves the position
// only and leaves the play state as it is.
void AudioEditingViewController::playerReachEnd() { seekTo(timeStart, false); }

void AudioEditingViewController::makePlayerPause() {
  // The check keeps the toggle from starting music that is already stopped, so this can be called
  // in either state.
  if (boolPlayerPaused) playerPlayPause();
}

// ---- Volume and switches ----

void AudioEditingViewController::slVolumeChangeValue(const void*) {
  // Heard at once in the preview, but the record gets the value only through
  // updateMusicProperties.
  flVolume = slVolume->value();
  if (avPlayer) avPlayer->setVolume(static_cast<float>(flVolume));
  updateSliderViewProgress();
}

void AudioEditingViewController::btnVolumeHighLowPressed(const ui::Button& button) {
  // Tag 0 is the mute button; any other tag means full volume.
  const double v = button.tag() == 0 ? 0.0 : 1.0;
  slVolume->setValue(v);
  flVolume = v;
  if (avPlayer) avPlayer->setVolume(static_cast<float>(v));
  updateSliderViewProgress();
}

// Centres the bubble over the slider's thumb and writes the volume in it as a percentage. It reads
// the slider, not flVolume, so callers set the slider first.
void AudioEditingViewController::updateSliderViewProgress() {
  const auto bounds = slVolume->bounds();
  const auto thumb = slVolume->thumbRectForBounds(bounds, slVolume->trackRectForBounds(bounds), slVolume->value());
  // The thumb's centre in the bubble's superview.
  const auto centre = slVolume->convertPointToView({thumb.midX(), 0}, viewSlProgress->superview());
  const double b = centre.x - viewSlProgress->frame().size.width / 2;
  core::log("Volume {} => {}", slVolume->value(), b);
  auto f = viewSlProgress->frame();
  viewSlProgress->setFrame(core::Rect::make(b, 0, f.size.width, viewSlProgress->superview()->bounds().size.height));
  if (auto label = std::dynamic_pointer_cast<ui::Label>(viewSlProgress->subviewWithTag(1))) {
    char text[16];
    // Rounded, not cut off, so 28.9999 shows as 29.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(slVolume->value() * 100)));
    label->setText(text);
  }
  // The bubble must not cover the volume buttons.
  const auto bubbleInRoot = viewSlProgress->superview()->convertRectToView(viewSlProgress->frame(), view().get());
  btnVolumeLow->setUserInteractionEnabled(bubbleInRoot.origin.x > btnVolumeLow->frame().maxX());
  btnVolumeHigh->setUserInteractionEnabled(bubbleInRoot.origin.x < btnVolumeHigh->frame().origin.x);
}

void AudioEditingViewController::updateSliderBackground() {
  const auto base = AppBundle::color("Color_sl_gradient").value_or(accent());
  // One colour running from faint to full. It shows through the slider, whose own tracks are
  // clear.
  mrw_setGradientColor(*viewProgressBG, base.withAlpha(0.2), base.withAlpha(1.0), false);
}

void AudioEditingViewController::swtMusicLoopChangeValue(const void*) {
  if (tagEvent) tagEvent("Clicked", {{"screen name", "audio edit"}, {"button name", "loop"}});
  // The tool view holds the switch state; the preview is not changed, and the record learns of it
  // only in updateMusicProperties.
  viewToolLoop->markToolAsSelected(!viewToolLoop->boolToolIsSelected);
}
void AudioEditingViewController::swtFadeInChangeValue(const void*) {
  if (tagEvent) tagEvent("Clicked", {{"screen name", "audio edit"}, {"button name", "fade in"}});
  viewToolFadeIn->markToolAsSelected(!viewToolFadeIn->boolToolIsSelected);
}
void AudioEditingViewController::swtFadeOutChangeValue(const void*) {
  if (tagEvent) tagEvent("Clicked", {{"screen name", "audio edit"}, {"button name", "fade out"}});
  viewToolFadeOut->markToolAsSelected(!viewToolFadeOut->boolToolIsSelected);
}

// ---- Closing ----

void AudioEditingViewController::closeCommonSteps(const std::string& button) {
  if (tagEvent) tagEvent("Clicked", {{"screen name", "audio edit"}, {"button name", button}});
  if (timerProgress) timerProgress->invalidate();
  if (avPlayer) avPlayer->pause();
  MRWAppIdleHandler::setIdleTimerDisabled(false);
}

namespace {
// After the dismissal the wave goes back to the manager's cache.
std::function<void()> removeWaveAfterDismissal(const std::shared_ptr<MRWMusicWaveManager>& manager,
                                               const std::shared_ptr<ui::View>& container) {
  // The closure owns both objects, so they last until the dismissal ends even if the controller is
  // released before that.
  return [manager, container] {
    if (manager && container) manager->removeWaveFrom(*container);
  };
}
}  // namespace

void AudioEditingViewController::btnDonePressed(const void*) {
  closeCommonSteps("done");
  // The record must be written before fireEvent compares it and before the delegate is told.
  updateMusicProperties();
  fireEvent();
  // Holds the controller through the rest of the method, in case the delegate or the dismissal
  // drops the last other reference to it.
  auto keep = shared_from_this();
  if (delegate) delegate->setTrimmedAudioProperty(mProperty, boolMusicDeleted);
  dismissViewController(true, removeWaveAfterDismissal(waveCreator, waveContainer));
  releaseInternalMemory();
}

void AudioEditingViewController::btnBackPressed(const void*) {
  closeCommonSteps("back");
  auto keep = shared_from_this();
  // updateMusicProperties is not called on this path, so the record keeps the trim, volume and
  // switches it had.
  if (delegate) delegate->audioTrimmingBacked();
  dismissViewController(true, removeWaveAfterDismissal(waveCreator, waveContainer));
  releaseInternalMemory();
}

void AudioEditingViewController::btnDeletePressed(const void*) {
  makePlayerPause();
  auto self = std::static_pointer_cast<AudioEditingViewController>(shared_from_this());
  auto alert = ui::AlertView::make("", "Do you really want to delete?",
                                   std::shared_ptr<ui::AlertViewDelegate>(self, self.get()), "No", {"Yes"});
  alert->tag = kDeleteAlertTag;
  alert->show();
}

void AudioEditingViewController::clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) {
  // Index 1 is "Yes", the first button after "No". The tag makes sure the answer belongs to the
  // delete question.
  if (alert.tag == kDeleteAlertTag && buttonIndex == 1) deleteMusic();
}

void AudioEditingViewController::deleteMusic() {
  closeCommonSteps("delete");
  boolMusicDeleted = true;
  // The current edits are written even though the music is going, so the delegate is called with
  // an updated record, as on Done. The feature event below takes the place of fireEvent's
  // comparison.
  updateMusicProperties();
  feature("audio deleted");
  auto keep = shared_from_this();
  if (delegate) delegate->setTrimmedAudioProperty(mProperty, true);
  dismissViewController(true, removeWaveAfterDismissal(waveCreator, waveContainer));
}

void AudioEditingViewController::releaseInternalMemory() {
  if (timerProgress) timerProgress->invalidate();
  timerProgress.reset();
  // The end-of-play observer is tied to the item's address, so observers go before the item is
  // released.
  core::NotificationCenter::defaultCenter().removeObserversFor(this);
  // seekTo, syncProgress and the volume handlers check for a missing player, so a late call after
  // this does nothing to it.
  avPlayer.reset();
  avPlayerItem.reset();
  avMusicAsset.reset();
  strMusicName.clear();
}

// ---- Views (the interface file's part) ----

void AudioEditingViewController::buildViews() {
  auto root = view();
  const double W = root->bounds().size.width;
  root->setBackgroundColor(ui::Color::rgb255(18, 18, 20));
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // Wraps a member function as a control callback. The controls belong to the controller's views,
  // so a strong pointer here would form a cycle and keep the screen alive. The sender passed on is
  // never null, which is how btnPlayMusicPressed recognises a tap.
  auto act = [weak](void (AudioEditingViewController::*op)(const void*)) {
    return [weak, op](ui::Control& sender, const ui::Event*) {
      if (auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock())) (s.get()->*op)(&sender);
    };
  };

  btnBack = textButton("Back", core::Rect::make(10, 24, 70, 40));
  btnBack->addTarget(this, "btnBackPressed:", ui::ControlEventTouchUpInside,
                     act(&AudioEditingViewController::btnBackPressed));
  btnDone = textButton("Done", core::Rect::make(W - 80, 24, 70, 40));
  btnDone->setTitleColor(accent(), ui::ControlStateNormal);
  btnDone->addTarget(this, "btnDonePressed:", ui::ControlEventTouchUpInside,
                     act(&AudioEditingViewController::btnDonePressed));

  viewNameContainer = std::make_shared<ui::View>(core::Rect::make(0, 74, W, 40));
  lblMusicName = std::make_shared<ui::Label>(core::Rect::make(15, 0, W - 30, 40));
  lblMusicName->setTextAlignment(ui::TextAlignment::Center);
  lblMusicName->setTextColor(ui::Color::whiteColor());
  lblMusicName->setFont(ui::Font::systemFont(15, ui::FontWeight::Medium));
  viewNameContainer->addSubview(lblMusicName);

  // Leaves 40 points on the left and 35 on the right, so a 375-point screen gets a 300-point
  // strip.
  const double stripWidth = W - kStripX - 35;
  const auto strip = core::Rect::make(kStripX, kStripY, stripWidth, kStripHeight);
  // The wave manager places the wave at the container's own x inside it: the container sits at
  // x 0 of a holder over the strip, and clips the lower half of the mirrored wave.
  auto waveHolder = std::make_shared<ui::View>(strip);
  waveHolder->setUserInteractionEnabled(false);
  waveContainer = std::make_shared<ui::View>(core::Rect::make(0, 0, strip.size.width, strip.size.height));
  waveContainer->setBackgroundColor(ui::Color::white(1, 0.06));
  waveContainer->setCornerRadius(4);
  waveContainer->setClipsToBounds(true);
  waveHolder->addSubview(waveContainer);
  // Given no colour or content: its frame is the reference from which the handles, shades,
  // progress bar and time scale are worked out.
  viewTrimmer = std::make_shared<ui::View>(strip);
  viewTrimmer->setUserInteractionEnabled(false);
  viewLeftErase = std::make_shared<ui::View>(strip);
  viewRightErase = std::make_shared<ui::View>(strip);
  for (auto& erase : {viewLeftErase, viewRightErase}) {
    erase->setBackgroundColor(ui::Color(0, 0, 0, 0.6));
    erase->setUserInteractionEnabled(false);
  }
  viewSeekProgress =
      std::make_shared<ui::View>(core::Rect::make(kStripX, strip.maxY() - kProgressHeight, 0, kProgressHeight));
  viewSeekProgress->setBackgroundColor(ui::Color::whiteColor());
  viewSeekProgress->setUserInteractionEnabled(false);
  auto handle = [&](int tag, std::shared_ptr<ui::ImageView>& image) {
    // The touch area is 20 points wide while the visible bar takes the middle 6, from 7 to 13. The
    // x of 0 is provisional, as setUp centres both handles.
    auto bar = std::make_shared<ui::View>(core::Rect::make(0, kStripY, kHandleWidth, kStripHeight));
    bar->setTag(tag);
    image = std::make_shared<ui::ImageView>(core::Rect::make(kHandleWidth / 2 - 3, 0, 6, kStripHeight));
    image->setBackgroundColor(accent());
    image->setCornerRadius(3);
    bar->addSubview(image);
    return bar;
  };
  viewLeftBar = handle(kLeftHandleTag, imgViewLeftBar);
  viewRightBar = handle(kRightHandleTag, imgViewRightBar);
  lblStartTime = timeLabel(core::Rect::make(kStripX - 10, strip.maxY() + 6, 60, 20), ui::TextAlignment::Left);
  lblEndTime = timeLabel(core::Rect::make(strip.maxX() - 50, strip.maxY() + 6, 60, 20), ui::TextAlignment::Right);

  btnPlayMusic = ui::Button::buttonWithType(ui::ButtonType::Custom);
  btnPlayMusic->setFrame(core::Rect::make(W / 2 - 25, 250, 50, 50));
  btnPlayMusic->setImage(AppBundle::image("audio_play"), ui::ControlStateNormal);
  btnPlayMusic->addTarget(this, "btnPlayMusicPressed:", ui::ControlEventTouchUpInside,
                          act(&AudioEditingViewController::btnPlayMusicPressed));

  const double sliderX = 70, sliderWidth = W - 140, sliderY = 350;
  viewProgressBG = std::make_shared<ui::View>(core::Rect::make(sliderX + 2, sliderY + 12, sliderWidth - 4, 6));
  viewProgressBG->setCornerRadius(3);
  slVolume = std::make_shared<ui::Slider>(core::Rect::make(sliderX, sliderY, sliderWidth, 30));
  // Clear tracks let the gradient bar placed behind the slider show.
  slVolume->minimumTrackTintColor = ui::Color::clearColor();
  slVolume->maximumTrackTintColor = ui::Color::clearColor();
  slVolume->addTarget(this, "slVolumeChangeValue:", ui::ControlEventValueChanged,
                      act(&AudioEditingViewController::slVolumeChangeValue));
  // Shares the slider's x and width, and lets touches pass since it is only a display.
  auto bubbleArea = std::make_shared<ui::View>(core::Rect::make(sliderX, sliderY - 30, sliderWidth, 24));
  bubbleArea->setUserInteractionEnabled(false);
  viewSlProgress = std::make_shared<ui::View>(core::Rect::make(0, 0, 36, 24));
  viewSlProgress->setBackgroundColor(accent());
  viewSlProgress->setCornerRadius(6);
  auto percent = std::make_shared<ui::Label>(core::Rect::make(0, 0, 36, 24));
  // updateSliderViewProgress finds the label by this tag and skips the text if it is not there.
  percent->setTag(1);
  percent->setTextAlignment(ui::TextAlignment::Center);
  percent->setTextColor(ui::Color::whiteColor());
  percent->setFont(ui::Font::systemFont(11, ui::FontWeight::Semibold));
  viewSlProgress->addSubview(percent);
  bubbleArea->addSubview(viewSlProgress);
  auto volumeButton = [&](int tag, const char* text, double x) {
    auto b = textButton(text, core::Rect::make(x, sliderY - 5, 40, 40));
    b->setTag(tag);
    b->addTarget(this, "btnVolumeHighLowPressed:", ui::ControlEventTouchUpInside,
                 [weak](ui::Control& sender, const ui::Event*) {
                   if (auto s = std::static_pointer_cast<AudioEditingViewController>(weak.lock()))
                     s->btnVolumeHighLowPressed(static_cast<ui::Button&>(sender));
                 });
    return b;
  };
  btnVolumeLow = volumeButton(0, "-", 20);
  btnVolumeHigh = volumeButton(1, "+", W - 60);

  // Three equal columns between margins of 20: at 375 points each is about 111.7 wide, and the
  // tool fills all but 10 of that, which leaves the gap.
  const double toolWidth = (W - 40) / 3;
  auto tool = [&](int k, const char* name, void (AudioEditingViewController::*op)(const void*)) {
    auto t = std::make_shared<AudioEditToolView>(core::Rect::make(20 + k * toolWidth, 420, toolWidth - 10, 56));
    t->setBackgroundColor(ui::Color::white(1, 0.06));
    t->setCornerRadius(8);
    t->selectionView = std::make_shared<ui::View>(core::Rect::make(0, 52, toolWidth - 10, 4));
    t->selectionView->setBackgroundColor(accent());
    t->svBtn = textButton(name, t->bounds());
    t->svBtn->setTitleColor(accent(), ui::ControlStateSelected);
    t->svBtn->addTarget(this, "switch", ui::ControlEventTouchUpInside, act(op));
    t->addSubview(t->svBtn);
    // Added after the button so the 4-point highlight lies on top of its lower edge.
    t->addSubview(t->selectionView);
    return t;
  };
  viewToolLoop = tool(0, "Loop", &AudioEditingViewController::swtMusicLoopChangeValue);
  viewToolFadeIn = tool(1, "Fade In", &AudioEditingViewController::swtFadeInChangeValue);
  viewToolFadeOut = tool(2, "Fade Out", &AudioEditingViewController::swtFadeOutChangeValue);

  btnDelete = textButton("Delete", core::Rect::make(W / 2 - 60, 510, 120, 44));
  btnDelete->setTitleColor(ui::Color::rgb255(255, 69, 58), ui::ControlStateNormal);
  btnDelete->addTarget(this, "btnDeletePressed:", ui::ControlEventTouchUpInside,
                       act(&AudioEditingViewController::btnDeletePressed));

  // The order is the stacking order, later views on top: the shades cover the wave, the handles
  // stay above the shades and the progress bar, and the slider lies over its gradient.
  for (auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
           btnBack,        btnDone,          viewNameContainer, waveHolder,   viewTrimmer,  viewLeftErase,
           viewRightErase, viewSeekProgress, viewLeftBar,       viewRightBar, lblStartTime, lblEndTime,
           btnPlayMusic,   viewProgressBG,   slVolume,          bubbleArea,   btnVolumeLow, btnVolumeHigh,
           viewToolLoop,   viewToolFadeIn,   viewToolFadeOut,   btnDelete})
    root->addSubview(v);
}

}  // namespace sonvelle

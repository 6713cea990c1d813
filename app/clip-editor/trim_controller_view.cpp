/*
 * Builds the trim panel's view tree and turns handle drags, taps and player callbacks into a start
 * and end time for the selected clip. make() gives a panel with no clip; the owner sets
 * viewController and then calls reInitialize(), which loads the clip, the player and the handle
 * places. From there geometry_ holds the handles in points, while timeStart_ and timeEnd_ hold the
 * chosen range as times, offset by actualTimeStart_. A drag goes through panHandle() to
 * trimmerdidchangeFromLeft(), which refreshes times, labels and preview. The clip record receives
 * the result in doneActionWithTimeAdjusted().
 */
#include "app/clip-editor/trim_controller_view.h"

#include <algorithm>

#include "app/clip-editor/category_collection_view.h"
#include "app/services/app_bundle.h"
#include "app/services/snvl_data_controller.h"
#include "app/services/snvl_feature_events.h"
#include "platform/core/log.h"
#include "platform/ui/storyboard.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

// setGesture() reads these tags to tell the handles apart; a bar with another tag gets no
// recognisers.
constexpr int kLeftBarTag = 1;
constexpr int kRightBarTag = 2;
constexpr double kHandleWidth = 14;
constexpr int kShortAlertType = 4;

std::shared_ptr<ui::View> plainView(const core::Rect& frame, std::optional<ui::Color> colour = std::nullopt) {
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(colour);
  return view;
}

}  // namespace

// Registers the panel's builder once, so make() can call this each time. The builder lays
// everything out for a width of 375; the resizing masks and updateViewFrames() adapt it to the
// real frame.
void TrimControllerView::registerNib() {
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    auto trim = std::make_shared<TrimControllerView>();
    trim->setFrame({0, 0, 375, 150});
    const double width = 375;
    trim->viewTrimContainer = plainView({0, 0, width, 150});
    trim->viewTrimContainer->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // The strip leaves 24 points at each side: at a width of 375 it runs from 24 to 351 and is 327
    // wide.
    core::Rect strip{24, 52, width - 48, 56};
    trim->viewTrimmerBackground = plainView(strip, ui::Color::white(0.5, 0.15));
    trim->viewTrimmer = plainView(strip, ui::Color::white(0.2));
    trim->viewLeftErase = plainView(strip, ui::Color::white(0, 0.55));
    trim->viewRightErase = plainView(strip, ui::Color::white(0, 0.55));
    trim->viewProgress =
        plainView({strip.origin.x, strip.origin.y - 4, 2, strip.size.height + 8}, ui::Color::whiteColor());
    // Both bars start at x 0; updateViewFrames() centres them on the strip once a clip is loaded.
    trim->viewLeftBar = plainView({0, strip.origin.y - 2, kHandleWidth, strip.size.height + 4});
    trim->viewRightBar = plainView({0, strip.origin.y - 2, kHandleWidth, strip.size.height + 4});
    trim->viewLeftBar->setTag(kLeftBarTag);
    trim->viewRightBar->setTag(kRightBarTag);
    trim->imgTrimLeft = std::make_shared<ui::ImageView>(trim->viewLeftBar->bounds());
    trim->imgTrimRight = std::make_shared<ui::ImageView>(trim->viewRightBar->bounds());
    trim->viewLeftBar->addSubview(trim->imgTrimLeft);
    trim->viewRightBar->addSubview(trim->imgTrimRight);
    trim->viewPortableTime = plainView({0, 14, 64, 26}, ui::Color::white(0.1, 0.8));
    trim->viewPortableTime->setCornerRadius(6);
    trim->lblPortableTime = std::make_shared<ui::Label>(core::Rect{6, 0, 52, 26});
    trim->lblPortableTime->setFont(ui::Font::systemFont(13, ui::FontWeight::Medium));
    trim->lblPortableTime->setTextColor(ui::Color::whiteColor());
    trim->viewPortableTime->addSubview(trim->lblPortableTime);
    trim->lblClipsTime = std::make_shared<ui::Label>(core::Rect{width - 124, 116, 100, 22});
    trim->lblClipsTime->setTextAlignment(ui::TextAlignment::Right);
    trim->lblClipsTime->setFont(ui::Font::systemFont(13, ui::FontWeight::Medium));
    trim->lblClipsTime->setTextColor(AppBundle::color("Color_Text_Title").value_or(ui::Color::blackColor()));
    // Adding order is stacking order: the shades cover the frames, and the marker, handles and
    // time bubble lie above the shades.
    for (auto& v :
         {trim->viewTrimmerBackground, trim->viewTrimmer, trim->viewLeftErase, trim->viewRightErase, trim->viewProgress,
          trim->viewLeftBar, trim->viewRightBar, trim->viewPortableTime, std::shared_ptr<ui::View>(trim->lblClipsTime)})
      trim->viewTrimContainer->addSubview(v);
    for (auto& v : {trim->viewTrimmerBackground, trim->viewTrimmer}) v->setAutoresizingMask(ui::FlexibleWidth);
    trim->lblClipsTime->setAutoresizingMask(ui::FlexibleLeftMargin);
    trim->addSubview(trim->viewTrimContainer);
    return {trim};
  });
}

// Returns null when the nib yields no view or its first view has another type. The frame is
// applied and laid out before returning, so reInitialize() measures the strip at its real width.
std::shared_ptr<TrimControllerView> TrimControllerView::make(const core::Rect& frame) {
  registerNib();
  auto views = ui::Nib::instantiate(kNib);
  auto trim = views.empty() ? nullptr : std::dynamic_pointer_cast<TrimControllerView>(views.front());
  if (!trim) return nullptr;
  trim->setFrame(frame);
  trim->layoutIfNeeded();
  trim->initialize();
  return trim;
}

void TrimControllerView::initialize() { dataCtrl_ = SNVLDataController::sharedInstance()->getDataController(); }

// Also stores the selected clip and its trimmable length, even when the answer is false. The limit
// is exclusive: exactly 3 s fails, 3.1 s passes. With no clip selected it returns false without an
// alert, whatever showAlert says.
bool TrimControllerView::checkClipValidationWithMessage(bool showAlert) {
  videoProperty_ = dataCtrl_ ? dataCtrl_->getSelectedMediaProperty() : nullptr;
  if (!videoProperty_) return false;
  geometry_.duration = trimmableDuration(*videoProperty_);
  if (geometry_.duration > kMinimumTrimSeconds) return true;
  if (showAlert)
    wickbase::MRWInternetConnection::sharedInstance().showAlertMessage("Less than 3 seconds video cannot be trimmed",
                                                                       kShortAlertType);
  return false;
}

// Loads the selected clip and may be called again for another one. The order matters: the
// timescale comes before any timeOf(), the slow-motion mapping before the player seek, and the
// strip layout before the handle selection, which reads geometry_.
void TrimControllerView::reInitialize() {
  videoProperty_ = dataCtrl_ ? dataCtrl_->getSelectedMediaProperty() : nullptr;
  if (!videoProperty_) return;
  auto& clip = *videoProperty_;
  double duration = trimmableDuration(clip);
  core::log("Duration Trim ==> {} ", duration);
  geometry_.duration = duration;
  // timeOf() builds its times on this scale, so a missing asset or a scale of zero or less falls
  // back to 600 ticks per second.
  actualTimeScale_ = clip.avVideoAsset ? clip.avVideoAsset->duration().timescale : 600;
  if (actualTimeScale_ <= 0) actualTimeScale_ = 600;
  timeStart_ = timeOf(clip.timeStart.seconds());
  timeEnd_ = timeOf(clip.timeEnd.seconds());
  // The record holds source times while the panel works on the slowed timeline. Clips without a
  // slow-motion mapping pass through unchanged.
  adjustTimeToSlowMo(true);
  boolTrimmed_ = clip.boolTrimmed;
  actualTimeStart_ = clip.actualTimeStart.isNumeric() ? clip.actualTimeStart : core::Time::zero();
  actualTimeEnd_ = timeOf(duration);
  flStartTime_ = 0;
  flEndTime_ = (timeEnd_ - timeStart_).seconds();
  flLastStartTime_ = flStartTime_;
  flLastEndTime_ = flEndTime_;
  SNVLDataController::sharedInstance()->setVideoTime(timeStart_.seconds(), timeEnd_.seconds());
  if (auto host = viewController.lock()) viewAVPlayer = host->videoplayer();
  prepareForPlayer();
  setGesture(viewLeftBar);
  setGesture(viewRightBar);
  for (auto& v : {viewTrimmerBackground, viewTrimmer, viewLeftErase, viewRightErase}) v->setCornerRadius(10);
  viewTrimmer->layer()->setBorderWidth(1);
  auto title = AppBundle::color("Color_Text_Title").value_or(ui::Color::blackColor());
  viewTrimmer->layer()->setBorderColor({title.red, title.green, title.blue, 0.2});
  // Either branch places the handles; the flag only skips requesting new thumbnails.
  if (!boolDisableVideoReelUpdate) {
    updateVideoReel();
  } else {
    updateViewFrames();
  }
  updateClipsTime();
  viewProgress->setHidden(true);
  // The left handle is selected unless the right one sits within half a bar, 7 points, of the
  // strip's start. In that case the right handle is selected and so lies on top, where a touch can
  // reach it.
  toogleBarImage(geometry_.right > geometry_.balance + viewRightBar->bounds().size.width / 2);
  showPortableTime();
}

// Reads the volume from videoProperty_ without a check, so a clip must be loaded first.
// shared_from_this() also requires the panel to be owned by a shared_ptr, as make() arranges.
void TrimControllerView::prepareForPlayer() {
  if (!viewAVPlayer) return;
  std::shared_ptr<TrimControllerView> self = std::static_pointer_cast<TrimControllerView>(shared_from_this());
  viewAVPlayer->delegate = std::shared_ptr<SingleVideoPlayerViewDelegate>(self, self.get());
  viewAVPlayer->setPlayerVolume(videoProperty_->flVolume);
  boolPause_ = true;
  viewAVPlayer->pause();
  seekPlayer(timeStart_);
}

void TrimControllerView::setGesture(const std::shared_ptr<ui::View>& bar) {
  // reInitialize() comes here on each load; a second set of recognisers would handle one drag
  // twice.
  if (!bar || !bar->gestureRecognizers().empty()) return;
  bar->setUserInteractionEnabled(true);
  // The panel owns the bar, which holds the recogniser and its closure. A strong pointer here
  // would close that circle and keep the panel alive for good.
  std::weak_ptr<ui::View> weak = weak_from_this();
  bool left = bar->tag() == kLeftBarTag;
  if (!left && bar->tag() != kRightBarTag) return;
  auto pan = std::make_shared<ui::PanGestureRecognizer>([weak, left](ui::GestureRecognizer& g) {
    auto self = std::static_pointer_cast<TrimControllerView>(weak.lock());
    if (!self) return;
    auto& p = static_cast<ui::PanGestureRecognizer&>(g);
    left ? self->detectleftPan(p) : self->detectrightPan(p);
  });
  pan->minimumNumberOfTouches = 1;
  bar->addGestureRecognizer(pan);
  auto tap = std::make_shared<ui::TapGestureRecognizer>([weak, left](ui::GestureRecognizer&) {
    auto self = std::static_pointer_cast<TrimControllerView>(weak.lock());
    if (!self) return;
    left ? self->seekLeft() : self->seekRight();
  });
  bar->addGestureRecognizer(tap);
}

// Places the handles, then requests thumbnails for the whole trimmable length. A slow-motion clip
// uses its slowed length, so the pictures match the timeline the handles work on.
void TrimControllerView::updateVideoReel() {
  updateViewFrames();
  if (!videoProperty_ || !videoProperty_->avVideoAsset) return;
  core::Time duration = actualTimeEnd_ - actualTimeStart_;
  SlowMoMapping slow;
  if (SlowMoMapping::of(*videoProperty_, &slow)) duration = slow.length;
  // A width of 327 gives 13 steps of 25, halved to 6 pictures. Under 50 points the count is 0 and
  // no thumbnails are requested.
  int count = static_cast<int>(viewTrimmer->bounds().size.width / 25) / 2;  // one picture per 50 points
  if (count <= 0) return;
  // The strip is drawn at the origin and put back where it was.
  const core::Rect frame = viewTrimmer->frame();
  viewTrimmer->setFrame({{0, 0}, frame.size});
  SNVLDataController::sharedInstance()->getDataController()->generateThumbnailOnView(
      viewTrimmer, videoProperty_->avVideoAsset, actualTimeStart_, duration, count);
  viewTrimmer->setFrame(frame);
  viewTrimmer->setClipsToBounds(true);
}

void TrimControllerView::updateViewFrames() {
  core::Rect strip = viewTrimmer->frame();
  // Must precede the handle placement, which reads balance and maxBound(). A length of zero or
  // less is replaced by 1, so the layout always has a positive duration.
  geometry_.layout(strip.origin.x, strip.size.width, geometry_.duration > 0 ? geometry_.duration : 1);
  // A trimmed clip reopens at the places saved by the last commit, which are points in this view
  // rather than seconds. Any other clip gets the full range.
  if (videoProperty_ && videoProperty_->boolTrimmed) {
    geometry_.left = videoProperty_->flLeftPosition;
    geometry_.right = videoProperty_->flRightPosition;
  } else {
    geometry_.left = geometry_.balance;
    geometry_.right = geometry_.maxBound();
  }
  double mid = strip.origin.y + strip.size.height / 2;
  viewLeftBar->setCenter({geometry_.left, mid});
  viewRightBar->setCenter({geometry_.right, mid});
  viewProgress->setCenter({geometry_.left, viewProgress->center().y});
  getTrimEraseView();
}

// Sizes the shades over the parts outside the trim. Call it after each change of geometry_.left or
// geometry_.right; with the left handle at the strip's start, the left shade is 0 wide.
void TrimControllerView::getTrimEraseView() {
  core::Rect strip = viewTrimmer->frame();
  viewLeftErase->setFrame({strip.origin.x, strip.origin.y, geometry_.left - geometry_.balance, strip.size.height});
  viewRightErase->setFrame(
      {geometry_.right, strip.origin.y, geometry_.bound + geometry_.balance - geometry_.right, strip.size.height});
}

void TrimControllerView::detectleftPan(ui::PanGestureRecognizer& pan) {
  panHandle(true, pan.state(), pan.translationInView(viewLeftBar->superview()).x);
  // Resetting the translation makes each callback deliver only the newest step. Without it, totals
  // of 5 and then 8 points would move the handle by 13.
  pan.setTranslation({0, 0}, viewLeftBar->superview());
}

void TrimControllerView::detectrightPan(ui::PanGestureRecognizer& pan) {
  panHandle(false, pan.state(), pan.translationInView(viewRightBar->superview()).x);
  pan.setTranslation({0, 0}, viewRightBar->superview());
}

// Began selects the handle, and Began and Changed both move it by dx. The place is read back from
// geometry_ after the move, because the geometry may refuse a step. Ended ignores dx and reports
// the place already reached.
void TrimControllerView::panHandle(bool left, ui::GestureRecognizerState state, double dx) {
  if (state == ui::GestureRecognizerState::Began) toogleBarImage(left);
  auto& bar = left ? viewLeftBar : viewRightBar;
  if (state == ui::GestureRecognizerState::Began || state == ui::GestureRecognizerState::Changed) {
    left ? geometry_.dragLeft(dx) : geometry_.dragRight(dx);
    double x = left ? geometry_.left : geometry_.right;
    bar->setCenter({x, bar->center().y});
    setPortableTimeCenter({x, viewPortableTime->center().y});
    getTrimEraseView();
    trimmerdidchangeFromLeft(left);
  }
  if (state == ui::GestureRecognizerState::Ended) {
    SNVLFeatureEvents::fireEventForScreenName("video edit", "trim slider changed");
    double x = left ? geometry_.left : geometry_.right;
    viewProgress->setCenter({x, viewProgress->center().y});
    getTrimEraseView();
    trimmerdidchangeFromLeft(left);
  }
}

void TrimControllerView::markTrimmed(bool trimmed) {
  if (auto host = viewController.lock()) host->setIsVideoTrimmed(trimmed);
}

void TrimControllerView::pausePlayer() {
  // playVideo() is a toggle that pauses when this flag is true, so setting it first forces the
  // pausing branch.
  boolPause_ = true;
  playVideo();
}

void TrimControllerView::seekPlayer(core::Time time) {
  if (viewAVPlayer && time.isValid()) viewAVPlayer->seekTime(time);
}

// Recomputes the trim from the handle places, then updates labels, preview and the shared
// controller. It runs on each drag step and once more at the end of the drag.
void TrimControllerView::trimmerdidchangeFromLeft(bool fromLeft) {
  markTrimmed(true);
  pausePlayer();
  boolShouldPlayFromStart_ = true;
  flStartTime_ = geometry_.startSeconds();
  flEndTime_ = geometry_.endSeconds();
  timeStart_ = timeOf(flStartTime_);
  timeEnd_ = timeOf(flEndTime_ >= geometry_.duration ? geometry_.duration : flEndTime_);
  // The bubble shows time from the strip's start, so it is filled before actualTimeStart_ is added
  // for the player.
  showPortableTimeWithCMTime(fromLeft ? timeStart_ : timeEnd_);
  timeStart_ += actualTimeStart_;
  timeEnd_ += actualTimeStart_;
  updateClipsTime();
  // Seeks only to an edge that has moved since the last call, the start taking precedence. The
  // closing Ended call finds both unchanged and causes no further seek.
  if (flStartTime_ != flLastStartTime_) {
    seekPlayer(timeStart_);
  } else if (flEndTime_ != flLastEndTime_ && timeEnd_.isValid()) {
    seekPlayer(timeEnd_);
  }
  SNVLDataController::sharedInstance()->setVideoTime(flStartTime_, flEndTime_);
  updateRealTimeStart(timeStart_);
  flLastEndTime_ = flEndTime_;
  flLastStartTime_ = flStartTime_;
}

// A slow-motion record of type 2 maps the start through its own conversion before it is stored;
// other clips store the seconds unchanged.
void TrimControllerView::updateRealTimeStart(core::Time start) {
  double seconds = start.seconds();
  if (auto slow = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(videoProperty_);
      slow && videoProperty_->mediaPropertyType == 2)
    seconds = slow->getActualThumbTimeFor(start).seconds();
  SNVLDataController::sharedInstance()->setActualStartTime(seconds);
}

void TrimControllerView::seekLeft() {
  markTrimmed(true);
  toogleBarImage(true);
  pausePlayer();
  seekPlayer(timeStart_);
}

void TrimControllerView::seekRight() {
  markTrimmed(true);
  toogleBarImage(false);
  pausePlayer();
  seekPlayer(timeEnd_);
  // The player now rests at the trim end, so the next playPressed() must go back to the start.
  // seekLeft() needs no such mark, as it already seeks there.
  boolShouldPlayFromStart_ = true;
}

// The selection is stored before the bubble is reset, because resetPortableTimePosition() reads
// it. Raising the chosen bar keeps it reachable when the two overlap.
void TrimControllerView::toogleBarImage(bool left) {
  leftBarSelected_ = left;
  imgTrimLeft->setImage(AppBundle::image(left ? "trim_left_s_clips" : "trim_left_clips"));
  imgTrimRight->setImage(AppBundle::image(left ? "trim_right_clips" : "trim_right_s_clips"));
  resetPortableTimePosition();
  viewTrimContainer->bringSubviewToFront(left ? viewLeftBar.get() : viewRightBar.get());
}

void TrimControllerView::resetPortableTimePosition() {
  double x = leftBarSelected_ ? geometry_.left : geometry_.right;
  setPortableTimeCenter({x, viewPortableTime->center().y});
  showPortableTimeWithCMTime((leftBarSelected_ ? timeStart_ : timeEnd_) - actualTimeStart_);
}

void TrimControllerView::setPortableTimeCenter(core::Point center) {
  if (isTabletIdiom()) center.x += viewTrimContainer->frame().origin.x;
  double half = viewPortableTime->bounds().size.width / 2;
  double width = bounds().size.width;
  // Keeps the whole bubble inside the panel: 64 wide in a 375 panel, its centre stays within 32 to
  // 343. The max() keeps the upper bound from falling below the lower one in a very narrow panel,
  // which std::clamp does not allow.
  center.x = std::clamp(center.x, half, std::max(half, width - half));
  viewPortableTime->setCenter(center);
}

void TrimControllerView::showPortableTime() {
  ui::View::animate(0.1, [v = viewPortableTime] { v->setAlpha(1); });
}

void TrimControllerView::hidePortableTime() {
  ui::View::animate(0.1, [v = viewPortableTime] { v->setAlpha(0); });
}

void TrimControllerView::showPortableTimeWithCMTime(core::Time time) {
  bool hours = false;
  lblPortableTime->setText(trimTimeText(time, &hours));
  lblPortableTime->setTextAlignment(hours ? ui::TextAlignment::Left : ui::TextAlignment::Center);
}

void TrimControllerView::updateClipsTime() { lblClipsTime->setText(trimTimeText(timeEnd_ - timeStart_)); }

// Toggles on boolPause_: true pauses, hides the marker and clears the flag; false plays and sets
// it. A marker that is already visible keeps its place when playing starts.
void TrimControllerView::playVideo() {
  if (boolPause_) {
    if (viewAVPlayer) viewAVPlayer->pause();
    viewProgress->setHidden(true);
    boolPause_ = false;
  } else {
    if (viewAVPlayer) viewAVPlayer->play();
    boolPause_ = true;
    if (viewProgress->isHidden()) {
      viewProgress->setCenter({geometry_.left, viewProgress->center().y});
      viewProgress->setHidden(false);
    }
  }
}

// Moves player, marker and bubble to the trim start, but neither starts nor pauses the player.
void TrimControllerView::restartPlaying() {
  seekPlayer(timeStart_);
  viewProgress->setCenter({geometry_.left, viewProgress->center().y});
  setPortableTimeCenter({geometry_.left, viewPortableTime->center().y});
  showPortableTimeWithCMTime(timeStart_ - actualTimeStart_);
  viewProgress->setHidden(false);
}

// After a handle change the player stands at the edge last moved, so the first play rewinds to the
// trim start. Clearing the flag lets later plays resume where they were paused.
void TrimControllerView::playPressed() {
  markTrimmed(false);
  if (boolShouldPlayFromStart_) {
    restartPlaying();
    boolShouldPlayFromStart_ = false;
  }
}

void TrimControllerView::playerReachEnd() { restartPlaying(); }

// Follows the player's position with marker and bubble. Normally manual updates are ignored and
// reaching the trim end pauses and rewinds; with the AI-effect tool both rules are off and the
// marker follows each update.
void TrimControllerView::syncPlayerProgress(double seconds, bool manual) {
  auto host = viewController.lock();
  if (host && host->isAIEffectToolSelected()) {
    boolShouldPlayFromStart_ = false;
  } else {
    if (manual) return;
    if (seconds >= timeEnd_.seconds()) {
      viewProgress->setHidden(true);
      resetPortableTimePosition();
      pausePlayer();
      seekPlayer(timeStart_);
      return;
    }
  }
  // The position includes actualTimeStart_, while the strip counts from zero, hence the
  // subtraction here and for the bubble.
  double x = geometry_.markerX(seconds - actualTimeStart_.seconds());
  viewProgress->setCenter({x, viewProgress->center().y});
  viewProgress->setHidden(false);
  setPortableTimeCenter({x, viewPortableTime->center().y});
  showPortableTimeWithCMTime(timeOf(seconds) - actualTimeStart_);
}

// Converts both ends together, so they stay on one timeline. With source second 2 to 3 at quarter
// speed, source 2.75 becomes 2 + 0.75 * 4 = 5 on the slowed timeline, and back again.
void TrimControllerView::adjustTimeToSlowMo(bool toSlowMo) {
  SlowMoMapping slow;
  if (!videoProperty_ || !SlowMoMapping::of(*videoProperty_, &slow)) return;
  if (toSlowMo) {
    timeStart_ = slow.sourceToSlowed(timeStart_);
    timeEnd_ = slow.sourceToSlowed(timeEnd_);
  } else {
    timeStart_ = slow.slowedToSource(timeStart_, actualTimeScale_);
    timeEnd_ = slow.slowedToSource(timeEnd_, actualTimeScale_);
  }
}

// Writes the trim into the clip record; the bool is not used. timeStart_ and timeEnd_ themselves
// stay on the slowed timeline, so the panel remains consistent after a commit.
void TrimControllerView::doneActionWithTimeAdjusted(bool) {
  if (!videoProperty_) return;
  if (viewAVPlayer) viewAVPlayer->pause();
  auto& clip = *videoProperty_;
  clip.timeStart = timeStart_;
  clip.timeEnd = timeEnd_;
  clip.timeDuration = timeEnd_ - timeStart_;
  SlowMoMapping slow;
  if (SlowMoMapping::of(clip, &slow)) {
    // Replaces the slowed values written above with source times. The duration is then taken from
    // the converted ends: a slowed range of 0 to 5 can be only 2.75 s of source.
    clip.timeStart = slow.slowedToSource(timeStart_, actualTimeScale_);
    clip.timeEnd = slow.slowedToSource(timeEnd_, actualTimeScale_);
    clip.timeDuration = clip.timeEnd - clip.timeStart;
    if (auto record = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(videoProperty_))
      record->updateSlowMoRange();
  }
  core::log("Time duration: {}", clip.timeDuration.seconds());
  // updateViewFrames() reads these places when boolTrimmed is set, so the three belong together.
  clip.flLeftPosition = geometry_.left;
  clip.flRightPosition = geometry_.right;
  clip.boolTrimmed = true;
  clip.timeDurationWithTranx = clip.timeDuration;
  clip.boolIsPropertyChanged = true;
  clip.setTimeSpeedDivisor(clip.timeSpeedDivisor);
  // Comes last, so the cell update is requested with the record's new values in place.
  if (dataCtrl_) dataCtrl_->updateColViewVideoCellImage(videoProperty_);
}

// Applies the clip's current volume to the player without reloading the panel.
void TrimControllerView::checkVolume() {
  if (viewAVPlayer && videoProperty_) viewAVPlayer->setPlayerVolume(videoProperty_->flVolume);
}

// Commits before notifying, so the delegate finds the new trim in the record.
void TrimControllerView::btnOKPressed() {
  doneActionWithTimeAdjusted(true);
  if (auto d = delegateTrimVideo.lock()) d->trimDonePressed();
}

// Needs no rollback of the record's trim, since dragging changes the panel's own times and only a
// commit writes them to the clip.
void TrimControllerView::btnCancelPressed() {
  if (viewAVPlayer) viewAVPlayer->pause();
  if (auto d = delegateTrimVideo.lock()) d->trimCancelPressed();
}

}  // namespace sonvelle

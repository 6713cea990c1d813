/*
 * Builds the effect timeline and keeps its colour bands in step with the trim, the player and a
 * held tile. setupTimeline creates the views, sizes them for the whole clip and paints the stored
 * ranges; realodTimelineView later resizes them to the trim and shifts the bands. During a hold,
 * startTimelineColoringWithIntIndex notes where it began, and the two progress methods follow the
 * pointer, one stretching the newest band and the other erasing, both through trimColorLayers. The
 * bands are kept only as sublayers of the strip, so their order is state: the newest must stay
 * last.
 */
#include "app/clip-editor/timeline_view.h"

#include <algorithm>
#include <cmath>

#include "app/clip-editor/timeline_thumb_cv.h"
#include "app/clip-editor/timeline_time_ruler_view.h"
#include "app/services/mrw_color.h"
#include "app/services/snvl_data_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/rf_utils.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

namespace {

// Below 1, so the thumbnails show through the bands.
constexpr double kBandAlpha = 0.7;
// Seek times are whole steps of 1/600 second, which meet frame times exactly at 24, 25 and 30
// frames a second.
constexpr int32_t kSeekTimescale = 600;
// The interface's layout: the ruler above the strip, the pointer over the middle.
constexpr double kRulerHeight = 20;
constexpr double kStripTop = 22;
constexpr double kStripHeight = 49;
constexpr double kPointerWidth = 4;

// Layer changes without implicit animations, then an empty transaction turning them back on.
template <class Changes>
void batched(Changes&& changes) {
  // With implicit animations on, band edges would glide towards each new position and trail behind
  // the pointer.
  ui::Transaction::begin();
  ui::Transaction::setDisableActions(true);
  changes();
  ui::Transaction::commit();
  ui::Transaction::begin();
  ui::Transaction::commit();
}

double rightEdge(const ui::Layer& layer) { return layer.frame().origin.x + layer.frame().size.width; }

// Changes the horizontal extent only; y and height stay as createColorLayer set them.
void setSpan(ui::Layer& layer, double x, double width) {
  core::Rect frame = layer.frame();
  frame.origin.x = x;
  frame.size.width = width;
  layer.setFrame(frame);
}

SNVLDataController& facade() { return *SNVLDataController::sharedInstance(); }

}  // namespace

// Setup has to wait until the object is complete and owned: setupTimeline calls shared_from_this,
// which needs an existing shared_ptr, and getVideoDuration is virtual, so a subclass's version is
// not reached from this class's constructor.
std::shared_ptr<TimelineView> TimelineView::make(const core::Rect& frame) {
  auto timeline = std::shared_ptr<TimelineView>(new TimelineView(frame));
  timeline->awakeFromNib();
  return timeline;
}

// The bands are first drawn relative to this trim start, and the next reload measures its shift
// from it.
TimelineView::TimelineView(const core::Rect& frame) : ui::View(frame), savedStartTime(facade().getVideoStartTime()) {}

void TimelineView::awakeFromNib() { setupTimeline(); }

std::string TimelineView::colorFor(int64_t ordinal) {
  const auto size = static_cast<int64_t>(timelineFilterColor.size());
  // The second modulo brings negative ordinals into range: with 11 colours, -1 becomes 10, and 11
  // wraps to 0.
  return timelineFilterColor[static_cast<size_t>(((ordinal % size) + size) % size)];
}

// The "TimelineView" interface: root view, screen-wide scroll view holding the content view
// (ruler above strip), the pointer over the middle.
void TimelineView::loadInterface() {
  const core::Rect box = bounds();
  view = std::make_shared<ui::View>(box);
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  addSubview(view);

  auto scroll = std::make_shared<TimelineScrollView>(box);
  scroll->awakeFromNib();
  scroll->showsHorizontalScrollIndicator = false;
  view->addSubview(scroll);
  // The content, ruler and strip start with zero width and get their real one from
  // setContentWidth.
  auto content = std::make_shared<ui::View>(core::Rect::make(0, 0, 0, box.size.height));
  scroll->addSubview(content);
  auto ruler = std::make_shared<TimelineTimeRulerView>(core::Rect::make(0, 0, 0, kRulerHeight));
  content->addSubview(ruler);
  auto strip = TimelineThumbCV::make(core::Rect::make(0, kStripTop, 0, kStripHeight));
  content->addSubview(strip);
  auto pointer = std::make_shared<ui::View>(
      core::Rect::make((box.size.width - kPointerWidth) / 2, 0, kPointerWidth, box.size.height));
  pointer->setBackgroundColor(ui::Color::whiteColor());
  view->addSubview(pointer);

  // The view tree owns these views and the members are weak, so a method has to lock one before
  // using it.
  timelineScrollView = scroll;
  contentView = content;
  timelineTimeRulerView = ruler;
  timelineThumbCV = strip;
  reelPointer = pointer;
}

void TimelineView::setContentWidth(double width) {
  contentViewWidth = width;
  auto scroll = timelineScrollView.lock();
  auto content = contentView.lock();
  if (!scroll || !content) return;
  const double height = scroll->bounds().size.height;
  content->setFrame(core::Rect::make(0, 0, width, height));
  // The ruler and the strip take the full content width but keep their own y and height.
  for (const auto& child : content->subviews()) {
    core::Rect frame = child->frame();
    frame.size.width = width;
    child->setFrame(frame);
  }
  scroll->setContentSize({width, height});
}

void TimelineView::setupTimeline() {
  // This must run first, because it sets the weak pointers that are locked below.
  loadInterface();
  videoAsset = facade().getActiveAVAsset();
  auto scroll = timelineScrollView.lock();
  auto strip = timelineThumbCV.lock();
  // Half a screen of inset on both sides lets the first and last moments scroll under the pointer.
  // At an offset of -halfScreen the pointer position is 0.
  const double halfScreen = ui::Screen::main().bounds().size.width / 2;
  scroll->timelineSVDelegate = std::static_pointer_cast<TimelineView>(shared_from_this());
  scroll->setContentInset({0, halfScreen, 0, halfScreen});
  if (auto pointer = reelPointer.lock()) pointer->layer()->setCornerRadius(2);
  strip->layer()->setCornerRadius(5);
  // The first layout covers the whole clip, whatever the trim; realodTimelineView narrows the
  // content to the trimmed length.
  const double duration = getVideoDuration();
  setContentWidth(duration * perSecTimelineWidth);
  timelineTimeRulerView.lock()->drawRuler(duration, perSecTimelineWidth);
  strip->reelViewModel = ReelViewModel::make(videoAsset);
  strip->setupThumbs(duration, perSecTimelineWidth);
  drawSavedRanges();
}

double TimelineView::getVideoDuration() const {
  auto selected = reelforge::DataController::sharedInstance()->getSelectedMediaProperty();
  if (selected && selected->avVideoAsset) {
    const core::Time assetDuration = selected->avVideoAsset->duration();
    auto slowMo = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(selected);
    if (slowMo && selected->mediaPropertyType == reelforge::kMediaPropertyTypeSlowMoVideo) {
      // The length is the part before the slow section, the part after it and the slowed section.
      // In a 10 second clip with 4 to 6 slowed to last 4 seconds, that is 4 + 4 + 4 = 12.
      const core::TimeRange actual = slowMo->timeSlowMoRangeActual;
      const core::Time slowed =
          reelforge::RFUtils::getCMTimeWithDividend(actual.duration, slowMo->timeSlowMoRangeDivisor);
      return actual.start.seconds() + (assetDuration - (actual.start + actual.duration)).seconds() + slowed.seconds();
    }
    return assetDuration.seconds();
  }
  // With no selected media the active asset decides, and with neither the length is 0.
  return videoAsset ? videoAsset->duration().seconds() : 0;
}

double TimelineView::pointerPosition() const {
  auto scroll = timelineScrollView.lock();
  return scroll ? scroll->contentOffset().x + scroll->contentInset().left : 0;
}

std::shared_ptr<ui::Layer> TimelineView::stripLayer() const {
  auto strip = timelineThumbCV.lock();
  return strip ? strip->layer() : nullptr;
}

std::vector<std::shared_ptr<ui::Layer>> TimelineView::colorLayers() const {
  auto strip = stripLayer();
  // The first sublayer is the strip's own, so fewer than two means no bands. The result is a copy
  // of the list, which lets callers remove or insert layers while looping over it.
  if (!strip || strip->sublayers().size() < 2) return {};
  return {strip->sublayers().begin() + 1, strip->sublayers().end()};
}

void TimelineView::drawSavedRanges() {
  const auto ranges = facade().getCalculatedAIEffectsInformation();
  if (ranges.empty()) return;
  const double start = facade().getVideoStartTime();
  const double duration = getVideoDuration();
  auto strip = stripLayer();
  for (const auto& range : ranges) {
    if (!range.startTime.isValid() || !range.endTime.isValid()) continue;
    // A range that begins before 0 or runs past the clip is limited to the clip, then turned into
    // points from the trim start: with a trim start of 2, second 3 lies at (3 - 2) * 30 = 30.
    const double from = (std::max(range.startTime.seconds(), 0.0) - start) * perSecTimelineWidth;
    const double to = (std::min(range.endTime.seconds(), duration) - start) * perSecTimelineWidth;
    // Older bands are cut before the new one is added, since two translucent bands on top of each
    // other would mix their colours.
    removeColorBetween(from, to);
    auto band = createColorLayer(colorFor(range.tapIndex), from, to - from);
    if (to - from >= minimumColorWidth) strip->addSublayer(band);
  }
  // The next hold takes the palette colour after the last stored range.
  tapIndex = ranges.back().tapIndex + 1;
}

void TimelineView::realodTimelineView() {
  const double start = facade().getVideoStartTime();
  const double end = facade().getVideoEndTime();
  setContentWidth((end - start) * perSecTimelineWidth);
  if (auto ruler = timelineTimeRulerView.lock()) ruler->drawRuler(end - start, perSecTimelineWidth);
  // If the trim start moves from 0 to 1.5 seconds, the shift is 45 points and a band at 60 moves
  // to 15.
  const double shift = (start - savedStartTime) * perSecTimelineWidth;
  batched([&] {
    for (const auto& band : colorLayers()) setSpan(*band, band->frame().origin.x - shift, band->frame().size.width);
  });
  // Updated only after the shift is computed; left at the old value, the next reload would move
  // the bands again.
  savedStartTime = start;
  // Setup has already filled the thumbnails, so the first reload skips that work.
  if (!calledFromAwake)
    if (auto strip = timelineThumbCV.lock()) strip->setupThumbs(getVideoDuration(), perSecTimelineWidth);
  calledFromAwake = false;

  auto delegate = timelineViewDelegate.lock();
  if (!delegate) return;
  delegate->pausePlayer();
  // The lambdas capture locals by reference, which holds only because the delegate runs them
  // before its call returns. A changed trim jumps to the new start and seeks there; otherwise the
  // timeline follows the player without a seek.
  delegate->isVideoTrimmedWithCompletion([&](bool trimmed) {
    if (trimmed) {
      updateTimelinePositonTo(start);
      delegate->updateLastflPlayerTimeofScrollWithFlPlayerTime(start);
      delegate->setPlayerSeekTimeToTime(core::Time::makeWithSeconds(start, kSeekTimescale));
      return;
    }
    delegate->getPlayerCurrentTimeWithCompletion([&](core::Time now) {
      updateTimelinePositonTo(now.seconds());
      delegate->updateLastflPlayerTimeofScrollWithFlPlayerTime(now.seconds());
    });
  });
}

void TimelineView::updateTimelinePositonTo(double seconds) {
  auto scroll = timelineScrollView.lock();
  if (!scroll) return;
  // Inverse of pointerPosition: taking off the left inset puts the given second under the pointer.
  const double x = (seconds - facade().getVideoStartTime()) * perSecTimelineWidth - scroll->contentInset().left;
  scroll->setContentOffset({x, scroll->contentOffset().y}, false);
}

void TimelineView::updateTimeLinePositionToStart() {
  auto scroll = timelineScrollView.lock();
  if (!scroll) return;
  scroll->setContentOffset({-scroll->contentInset().left, scroll->contentOffset().y}, false);
}

void TimelineView::timelineScrollViewDidScroll(double position) {
  const double start = facade().getVideoStartTime();
  const double end = facade().getVideoEndTime();
  // The insets let the content be dragged past both ends, so the time is held inside the trim.
  const double seconds = std::min(std::max(start + position / perSecTimelineWidth, start), end);
  auto scroll = timelineScrollView.lock();
  // Scrolls made by the program end here; otherwise following the player would pause it and seek.
  if (!scroll || !scroll->isScrollingByUser) return;
  if (auto delegate = timelineViewDelegate.lock()) {
    delegate->pausePlayer();
    delegate->setPlayerSeekTimeToTime(core::Time::makeWithSeconds(seconds, kSeekTimescale));
  }
}

void TimelineView::startTimelineColoringWithIntIndex(int64_t row) {
  isCellKeepPressed = true;
  filterIndex = row;
  // Centres a band of minimum width on the pointer: at 60 it runs from 59.5 to 60.5.
  const double position = pointerPosition() - 0.5 * minimumColorWidth;
  colorRemovingStartPosition = position;
  // Row 0 erases, so it needs the start position stored above but adds no band and uses up no
  // colour.
  if (row == 0) return;
  auto band = createColorLayer(colorFor(tapIndex), position, minimumColorWidth);
  tapIndex += 1;
  auto strip = stripLayer();
  if (!strip) return;
  strip->addSublayer(band);
  // Two sublayers are the strip's own and this band, so the button is switched on by the first
  // band only.
  if (strip->sublayers().size() == 2)
    if (auto panel = aiEffectPanelDelegate.lock()) panel->activateResetButton();
}

void TimelineView::adjustColorLayerWidthWithPlayerProgress() {
  // Row 0 has added no band, so the last one would be an older band that must not be stretched.
  if (!isCellKeepPressed || filterIndex == 0) return;
  auto bands = colorLayers();
  if (bands.empty()) return;
  batched([&] {
    auto& band = *bands.back();
    setSpan(band, band.frame().origin.x, pointerPosition() - band.frame().origin.x);
    // The band being painted is left out, because it lies inside the very stretch that is cleared.
    trimColorLayers(false);
  });
}

void TimelineView::removeColorFromTimelineWithPlayerProgressToApplyOriginal() {
  if (!isCellKeepPressed || filterIndex != 0) return;
  auto strip = stripLayer();
  if (!strip) return;
  const size_t before = strip->sublayers().size();
  batched([&] { trimColorLayers(true); });
  // The count before is needed too: on a strip already without bands, a hold would otherwise
  // report at every call.
  if (before >= 2 && strip->sublayers().size() == 1)
    if (auto panel = aiEffectPanelDelegate.lock()) panel->deactivateResetButton();
}

void TimelineView::removeAllColorsFromTimeline() {
  // Only the layers go; tapIndex keeps counting and the reset button is not told.
  for (const auto& band : colorLayers()) band->removeFromSuperlayer();
}

std::shared_ptr<ui::Layer> TimelineView::createColorLayer(const std::string& hexColor, double position,
                                                          double width) const {
  auto band = ui::Layer::make();
  auto scroll = timelineScrollView.lock();
  auto strip = stripLayer();
  band->setFrame(core::Rect::make(position, scroll ? scroll->contentOffset().y : 0, width,
                                  strip ? strip->bounds().size.height : 0));
  band->setBackgroundColor(colorWithHexaValue(hexColor, kBandAlpha));
  band->setContentsScale(ui::Screen::main().scale());
  return band;
}

void TimelineView::removeColorBetween(double startPosition, double endPosition) {
  auto strip = stripLayer();
  if (!strip) return;
  batched([&] {
    for (const auto& band : colorLayers()) {
      const double left = band->frame().origin.x;
      const double right = rightEdge(*band);
      if (endPosition < left || right < startPosition) continue;
      if (startPosition <= left && right <= endPosition) {
        band->removeFromSuperlayer();
      } else if (left < startPosition && right < endPosition) {
        setSpan(*band, left, startPosition - left);
      } else if (left > startPosition && right > endPosition) {
        setSpan(*band, endPosition, right - endPosition);
      } else if (left < startPosition && right > endPosition) {
        // A cut strictly inside a band leaves two pieces: 0 to 150 cut by 30 to 90 becomes 0 to 30
        // and 90 to 150. The right piece takes over the band's colour with its alpha, and is
        // dropped if narrower than minimumColorWidth.
        setSpan(*band, left, startPosition - left);
        auto rest = createColorLayer("000000", endPosition, right - endPosition);
        rest->setBackgroundColor(band->backgroundColor());
        if (right - endPosition >= minimumColorWidth) strip->insertSublayerAbove(rest, band.get());
      }
    }
  });
}

void TimelineView::trimColorLayers(bool includingLast) {
  auto strip = stripLayer();
  auto bands = colorLayers();
  if (!strip || bands.empty()) return;
  if (!includingLast) bands.pop_back();
  const double holdStart = colorRemovingStartPosition;
  const double pointer = pointerPosition();
  for (const auto& band : bands) {
    const double left = band->frame().origin.x;
    const double right = rightEdge(*band);
    // Bands that end before the hold began are outside the cleared stretch.
    if (right <= holdStart) continue;
    if (left < holdStart) {
      // The part after the hold's start becomes a band of its own, trimmed from the next tick.
      auto rest = createColorLayer("000000", holdStart, right - holdStart);
      rest->setBackgroundColor(band->backgroundColor());
      // Inserted right above its left piece and not on top of the strip, so the band being painted
      // stays last for adjustColorLayerWidthWithPlayerProgress.
      if (right - holdStart >= minimumColorWidth) strip->insertSublayerAbove(rest, band.get());
      setSpan(*band, left, holdStart - left);
      continue;
    }
    // A band still ahead of the pointer gives 0 and keeps its place. One the pointer has passed
    // gets a negative width, as 60 to 120 with the pointer at 150 gives 60 - 90 = -30, and is
    // removed below.
    const double cleared = std::max(pointer - left, 0.0);
    const double width = band->frame().size.width - cleared;
    setSpan(*band, left + cleared, width);
    if (width < minimumColorWidth) band->removeFromSuperlayer();
  }
}

}  // namespace sonvelle

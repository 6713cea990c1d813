// The audio rows under the reel: one row per music record (bar with waveform, name, time,
// edit button, the clip-wide strip behind it, loop icon and pattern), built one at a time when
// a track arrives and all together after every other change.
#include <cmath>
#include <cstdio>

#include "app/editor/music_placement.h"
#include "app/editor/reel_geometry.h"
#include "app/editor/view_controller.h"
#include "app/music/mrw_music_wave_manager.h"
#include "app/services/app_bundle.h"
#include "app/services/view_effects.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

using namespace music_rows;

namespace {
// The labels are placed 110 points from the right edge, so a name 100 points wide leaves 10 free.
constexpr double kNameLabelWidth = 100, kLabelHeight = 30, kTimeLabelWidth = 40, kTimeLabelGap = 16;
constexpr double kEditButtonSide = 40;
constexpr double kLoopIconSide = 25, kLoopIconY = 7.5;
constexpr double kCornerRadius = 5;
// Seconds for the wait, the scroll and each step of the pulse, and the largest scale of the pulse.
constexpr double kScrollDownDelay = 1.0, kScrollDownDuration = 1.0, kPulseStep = 0.2, kPulseScale = 1.2;

// The fallback is used when the bundle has no colour of that name, so a row can still be drawn.
ui::Color namedColor(const char* name, ui::Color fallback) { return AppBundle::color(name).value_or(fallback); }

double assetSeconds(const reelforge::MusicProperty& music) {
  if (!music.avMusicAsset) return 0;
  const double s = music.avMusicAsset->duration().seconds();
  return std::isfinite(s) ? s : 0;
}

// A length in seconds as points on the reel; 0 for a zero-length clip.
double pointsFor(double seconds, double length, double duration) {
  // Written as a negated comparison so that a duration that is not a number gives 0 as well. On a
  // 20-second clip drawn 400 points long, 5 seconds are 100 points.
  if (!(duration > 0) || !std::isfinite(seconds)) return 0;
  return seconds * length / duration;
}

// Makes the small half-transparent labels. The tag is how updateTimeLabel and
// resetAudioEditingViews find them later.
std::shared_ptr<ui::Label> rowLabel(core::Rect frame, int tag, ui::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setTag(tag);
  label->setTextAlignment(alignment);
  label->setFont(ui::Font::systemFont(10, ui::FontWeight::Regular));
  label->setTextColor(namedColor("Color_Text_Title", ui::Color::whiteColor()).withAlpha(0.5));
  return label;
}

// The gradient layer takes the view's size when it is made: paint once the wave has its width.
void paintWave(ui::View& wave) {
  mrw_setGradientColor(wave, namedColor("Color_audio_gradient_from", ui::Color::rgb255(255, 106, 32)),
                       namedColor("Color_audio_gradient_to", ui::Color::rgb255(255, 160, 60)), false);
}

// A wave made with width 0 has to be painted again once its frame is known, as changeMusicViews
// does.
std::shared_ptr<ui::View> waveView(double width) {
  auto wave = std::make_shared<ui::View>(core::Rect::make(0, 0, width, kRowHeight));
  paintWave(*wave);
  wave->setCornerRadius(kCornerRadius);
  wave->setClipsToBounds(true);
  // colorSubViews looks for this tag when it dims a row.
  wave->setTag(kWaveTag);
  return wave;
}

// A row's edit button at its y, and the clip-wide strip behind everything on the row.
void addRowEditButtonAndStrip(ui::View& area, const std::shared_ptr<ui::View>& edit, double P, double y,
                              double length) {
  edit->setTag(kEditButtonViewTag);
  area.addSubview(edit);
  // The holder is built at the top of the scroll view with its x already right, so the y and the
  // size are what is set here.
  edit->setFrame(core::Rect::make(edit->frame().origin.x, y, kEditButtonSide, kEditButtonSide));
  auto strip = std::make_shared<ui::View>(core::Rect::make(P, y, length, kRowHeight));
  strip->setCornerRadius(kCornerRadius);
  strip->setClipsToBounds(true);
  strip->setBackgroundColor(namedColor("Color_W_5", ui::Color::white(1, 0.05)));
  area.addSubview(strip);
  // Sent to the back last, so it also ends up behind a loop pattern that was sent there before it.
  area.sendSubviewToBack(strip.get());
}
}  // namespace

// Places the holder at the visible right edge by adding the scroll offset to the screen's width.
// The holder gets its own tag later, while the button inside carries the row index for
// btnAudioEditingPressed.
std::shared_ptr<ui::View> ViewController::getMusicEditingViewForMusicNo(int64_t row) {
  const double W = view()->bounds().size.width;
  auto holder = std::make_shared<ui::View>(core::Rect::make(
      viewScrollAudioEditing->contentOffset().x + W - kEditButtonSide, 0, kEditButtonSide, kEditButtonSide));
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->setFrame(core::Rect::make(0, 0, kEditButtonSide, kEditButtonSide));
  button->setImage(AppBundle::image("audio-edit"), ui::ControlStateNormal);
  button->setTag(static_cast<int>(row));
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  button->addTarget(this, "btnAudioEditingPressed:", ui::ControlEventTouchUpInside,
                    [weak](ui::Control& sender, const ui::Event*) {
                      if (auto s = std::static_pointer_cast<ViewController>(weak.lock()))
                        s->btnAudioEditingPressed(static_cast<ui::Button&>(sender));
                    });
  holder->addSubview(button);
  return holder;
}

// Rows are tagged with the index of their record by both builders. The result can be null, and
// btnAudioEditingPressed checks for it.
std::shared_ptr<ui::View> ViewController::getMusicViewForIndex(int64_t tag) {
  return viewScrollAudioEditing->subviewWithTag(static_cast<int>(tag));
}

double ViewController::getPositionXForMusicName() const {
  // The audio scroll view spans the root view's width.
  return viewScrollAudioEditing->contentOffset().x + viewScrollAudioEditing->frame().size.width - 110;
}

// Puts a view at x points from the start of the clip and makes it as wide as the time from start
// to end. From 2 to 7 seconds of a 20-second clip drawn 400 points long is 100 points.
void ViewController::calculateLengthOfView(ui::View& v, double start, double end, double x, double y) {
  v.setFrame(core::Rect::make(getVideoThumbnailLeftInset() + x, y,
                              pointsFor(end - start, flVideoThumbLength, flTotalDuration), kRowHeight));
  v.setHidden(false);
}

// Changes just the wave inside the row, so the loop icon keeps its opacity.
void ViewController::colorSubViews(ui::View& row, double opacity) {
  for (auto& sub : row.subviews())
    if (sub->tag() == kWaveTag) sub->layer()->setOpacity(opacity);
}

// Adds one row for a record that must already be the last in the list, since the row's index and
// height come from the count. The other rows aren't touched.
void ViewController::createMusicViewOfMusicProperty(const std::shared_ptr<reelforge::MusicProperty>& music) {
  const long n = dataCntl->getMusicPropertyCount(), i = n - 1;
  const double y = rowY(i), P = getVideoThumbnailLeftInset(), o = viewScrollAudioEditing->contentOffset().x;
  const double W = view()->bounds().size.width;
  // A new track isn't trimmed yet, so the whole asset gives the width.
  const double w = pointsFor(assetSeconds(*music), flVideoThumbLength, flTotalDuration);
  const double shown = std::max(w, 100.0);

  auto container = std::make_shared<ui::View>(core::Rect::make(P + music->flWaveViewPositionX, y, shown, kRowHeight));
  // Remembered so that scrollViewDownAnimation knows which row to pulse.
  viewFalse = container;
  auto wave = waveView(w);
  // Kept in the record because dragging, the time label and the loop pattern need the length
  // without the view.
  music->flWaveViewLength = w;

  // The labels belong to the scroll view and not to the row, so a drag doesn't carry them along.
  // The offset is added to put them in the part now on screen.
  auto name = rowLabel(core::Rect::make(o + W - 110, y - kLabelHeight, kNameLabelWidth, kLabelHeight), kNameLabelTag,
                       ui::TextAlignment::Right);
  name->setText(music->strMusicName.value_or(""));
  viewScrollAudioEditing->addSubview(name);
  container->setTag(static_cast<int>(i));
  auto time = rowLabel(core::Rect::make(o + P + kTimeLabelGap, y - kLabelHeight, kTimeLabelWidth, kLabelHeight),
                       kTimeLabelTag, ui::TextAlignment::Left);
  time->setText("00:00");
  viewScrollAudioEditing->addSubview(time);

  // The container is moved left by the grab margin and the wave right by the same amount inside
  // it, so the wave stays exactly at its place in time.
  container->setFrame(
      core::Rect::make(container->frame().origin.x - kRowGrabMargin, y, newRowContainerWidth(w), kRowHeight));
  wave->setFrame(core::Rect::make(kRowGrabMargin, 0, w, kRowHeight));
  container->addSubview(wave);
  waveCreator = MRWMusicWaveManager::shared();
  // Called when the wave has its final frame, as the waveform is drawn into it.
  waveCreator->showTrimmedMusicWaveForViewContainer(wave, *music);
  wave->setClipsToBounds(true);
  viewScrollAudioEditing->addSubview(container);

  const double height = contentHeight(n);
  viewScrollAudioEditing->setContentSize({viewScrollAudioEditing->contentSize().width, height});
  core::log("Bottom Panel Before Adjust => Music Add => {} {} {} {} {}", viewActionPanel->frame().size.width,
            viewActionPanel->frame().size.height, n, viewScrollAudioEditing->frame().size.height, height);
  adjustMusicPanel();
  // When the rows don't fit, touches are blocked during the wait so that the user can't scroll or
  // drag before the animation starts. scrollViewDownAnimation lifts this block first.
  if (!(viewScrollAudioEditing->frame().size.height > height)) {
    ui::Application::shared().beginIgnoringInteractionEvents();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    core::Queue::main().asyncAfter(kScrollDownDelay, [weak] {
      if (auto s = std::static_pointer_cast<ViewController>(weak.lock())) s->scrollViewDownAnimation();
    });
  }
  addGesturesOnView(container);

  // Comes last, when the row is in place; the strip goes behind it and the edit button stays in
  // front.
  addRowEditButtonAndStrip(*viewScrollAudioEditing, getMusicEditingViewForMusicNo(i), P, y, flVideoThumbLength);
}

// Scrolls to the last row and then pulses the newest one. Touches stay blocked throughout: each
// stage ends the block of the stage before and starts its own, so begins and ends have to remain
// paired.
void ViewController::scrollViewDownAnimation() {
  auto& app = ui::Application::shared();
  app.endIgnoringInteractionEvents();
  const long n = dataCntl->getMusicPropertyCount();
  app.beginIgnoringInteractionEvents();
  auto scroll = viewScrollAudioEditing;
  // The offset at which the last row touches the bottom: 300 points of content in an area 180 high
  // give 120.
  const float target = static_cast<float>(contentHeight(n)) - static_cast<float>(scroll->frame().size.height);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(
      kScrollDownDuration,
      [scroll, target] {
        scroll->setContentOffset({scroll->contentOffset().x, target});
      },
      [weak](bool) {
        auto s = std::static_pointer_cast<ViewController>(weak.lock());
        auto& app = ui::Application::shared();
        // Ends the block before looking at the editor, so touches come back even if the editor has
        // gone or there is no row to pulse.
        app.endIgnoringInteractionEvents();
        if (!s || !s->viewFalse) return;
        auto row = s->viewFalse;
        row->setTransform(core::AffineTransform::makeScale(1, 1));
        app.beginIgnoringInteractionEvents();
        // Three steps of a fifth of a second: up to 1.2, back to 1, then to the identity
        // transform. The blocks hold the row itself, so it lives until the pulse is over.
        ui::View::animate(
            kPulseStep, [row] { row->setTransform(core::AffineTransform::makeScale(kPulseScale, kPulseScale)); },
            [row](bool) {
              auto& app = ui::Application::shared();
              app.endIgnoringInteractionEvents();
              app.beginIgnoringInteractionEvents();
              ui::View::animate(
                  kPulseStep, [row] { row->setTransform(core::AffineTransform::makeScale(1, 1)); },
                  [row](bool) {
                    auto& app = ui::Application::shared();
                    app.endIgnoringInteractionEvents();
                    app.beginIgnoringInteractionEvents();
                    // The last step ends its block and starts no other, which gives touches back
                    // to the user.
                    ui::View::animate(
                        kPulseStep, [row] { row->setTransform(core::AffineTransform::identity()); },
                        [](bool) { ui::Application::shared().endIgnoringInteractionEvents(); });
                  });
            });
      });
}

void ViewController::resetAudioEditingViews() {
  // The interface file's own views (the add-music area and the empty area) stay.
  auto subviews = viewScrollAudioEditing->subviews();
  // Goes through a copy of the list, because removing a view changes the original.
  for (auto& sub : subviews) {
    if (sub->tag() == kAddMusicAreaTag || sub->tag() == kEmptyAreaTag) continue;
    auto inner = sub->subviews();
    for (auto& child : inner)
      if (std::dynamic_pointer_cast<ui::Label>(child)) child->removeFromSuperview();
    sub->removeFromSuperview();
  }
  for (auto& sub : std::vector<std::shared_ptr<ui::View>>(viewScrollAudioEditing->subviews()))
    if (std::dynamic_pointer_cast<ui::Label>(sub) &&
        (sub->tag() == kTimeLabelTag || sub->tag() == kRecordingTimeLabelTag))
      sub->removeFromSuperview();
}

// Rebuilds the rows from the records, so indexes, tags and positions agree again after a deletion,
// a trim or a correction. The old views go first, or rows would be doubled.
void ViewController::changeMusicViews() {
  resetAudioEditingViews();
  flMinDistance = reel::minimumDistance(flVideoThumbLength, flTotalDuration);
  const double P = getVideoThumbnailLeftInset(), o = viewScrollAudioEditing->contentOffset().x;
  const double W = view()->bounds().size.width;
  const double tile = loopImage ? loopImage->size().width : 0;
  const int32_t count = dataCntl->getMusicPropertyCount();
  for (int32_t i = 0; i < count; ++i) {
    auto music = dataCntl->getMusicPropertyOfIndex(i);
    if (!music) continue;
    const double y = rowY(i);
    core::log("MusicView Position {} => {} {} {}", y, kRowHeight, kLabelHeight, 0);
    // An unset start counts as 0 and an unset end as the end of the asset, so an untrimmed track
    // shows its full length.
    const double start = music->timeStart.isValid() ? music->timeStart.seconds() : 0;
    const double end = music->timeEnd.isValid() ? music->timeEnd.seconds() : assetSeconds(*music);
    core::log("MUSIC VIEW {} {} {}", i, assetSeconds(*music), end - start);
    const double w = pointsFor(end - start, flVideoThumbLength, flTotalDuration);
    // The settled place is written back to the record, so the start times computed later match
    // what is drawn.
    music->flWaveViewPositionX = settledPosition(music->flWaveViewPositionX, w, flMinDistance);
    const double X = music->flWaveViewPositionX;

    auto container = std::make_shared<ui::View>();
    auto wave = waveView(0);
    // Used here for its width; the next line moves the wave from reel coordinates to its place
    // inside the container.
    calculateLengthOfView(*wave, start, end, X, y);
    wave->setFrame(core::Rect::make(kRowGrabMargin, 0, wave->frame().size.width, kRowHeight));
    // Painted again because waveView was called with width 0 and the gradient doesn't follow a
    // change of size.
    paintWave(*wave);
    music->flWaveViewLength = wave->frame().size.width;

    std::shared_ptr<ui::ImageView> loopIcon;
    if (music->boolLoop) {
      loopIcon =
          std::make_shared<ui::ImageView>(core::Rect::make(loopIconX(w), kLoopIconY, kLoopIconSide, kLoopIconSide));
      loopIcon->setImage(AppBundle::image("m_loop_icon"));
      loopIcon->setCornerRadius(kCornerRadius);
      // The pattern needs an image and a reel at least one tile wide; otherwise the row shows just
      // its loop icon.
      if (tile > 0 && flVideoThumbLength >= tile) {
        const double e = loopPatternStart(X, w);
        auto pattern = std::make_shared<ui::View>(
            core::Rect::make(P + e, y, loopPatternWidth(flVideoThumbLength, e, tile), kRowHeight));
        // The row's index is added to a base, so updateLoopBackgroundPositionFor can find the
        // pattern that belongs to the dragged row.
        pattern->setTag(kLoopPatternTagBase + i);
        pattern->setBackgroundColor(ui::Color::patternImage(loopImage));
        pattern->layer()->setOpacity(0.1);
        viewScrollAudioEditing->addSubview(pattern);
        viewScrollAudioEditing->sendSubviewToBack(pattern.get());
      }
    }

    auto name = rowLabel(core::Rect::make(o + W - 110, y - kLabelHeight, kNameLabelWidth, kLabelHeight), kNameLabelTag,
                         ui::TextAlignment::Right);
    name->setText(music->strMusicName.value_or(""));
    calculateLengthOfView(*container, start, end, X, y);
    container->setTag(i);
    auto time = rowLabel(core::Rect::make(o + P + kTimeLabelGap, y - kLabelHeight, kTimeLabelWidth, kLabelHeight),
                         kTimeLabelTag, ui::TextAlignment::Left);
    // Uses the length stored from the wave above, so it has to come after that step.
    time->setText(rowTimeText(X, o, music->flWaveViewLength, flTotalDuration, flVideoThumbLength));
    // Added in record order, which updateTimeLabel relies on when it counts labels to find the one
    // of the dragged row.
    viewScrollAudioEditing->addSubview(time);
    viewScrollAudioEditing->addSubview(name);

    container->addSubview(wave);
    waveCreator = MRWMusicWaveManager::shared();
    waveCreator->showTrimmedMusicWaveForViewContainer(wave, *music);
    if (loopIcon) container->addSubview(loopIcon);
    // Widens the container for touches and shifts it left by the grab margin, which the wave's own
    // offset makes up for.
    container->setFrame(
        core::Rect::make(container->frame().origin.x - kRowGrabMargin, y, rebuiltRowContainerWidth(w), kRowHeight));
    viewScrollAudioEditing->addSubview(container);
    addGesturesOnView(container);

    addRowEditButtonAndStrip(*viewScrollAudioEditing, getMusicEditingViewForMusicNo(i), P, y, flVideoThumbLength);
  }
  const double height = contentHeight(count);
  viewScrollAudioEditing->setContentSize({viewScrollAudioEditing->contentSize().width, height});
  adjustMusicPanel();
  // Shows the last row when the rows are taller than the visible area. setTrimmedAudioProperty
  // switches this off for its own rebuild.
  if (!boolPreventAudioScrollDown && viewScrollAudioEditing->frame().size.height < height) {
    viewScrollAudioEditing->setContentOffset(
        {viewScrollAudioEditing->contentOffset().x, height - viewScrollAudioEditing->frame().size.height}, true);
  }
}

// Refreshes the label of the row being dragged. It shows how far into the track the playhead
// stands, from rowDrag's live position and not the one in the record.
void ViewController::updateTimeLabel() {
  updateSeekTime();
  const double off = viewScrollAudioEditing->contentOffset().x;
  auto music = dataCntl->getMusicPropertyOfIndex(static_cast<int32_t>(intTargetView));
  if (!music) return;
  int64_t order = 0;
  for (auto& sub : viewScrollAudioEditing->subviews()) {
    if (sub->tag() != kTimeLabelTag) continue;
    auto label = std::dynamic_pointer_cast<ui::Label>(sub);
    if (!label) continue;
    // Time labels share one tag, so the right one is found by its turn: for row 2 the labels
    // counted 0 and 1 are passed over.
    if (order++ != intTargetView) continue;
    const double X = rowDrag.flPositionX;
    double into = 0;
    // A row that starts at or after the playhead keeps 0. One that starts before it gets the
    // distance: offset 150 and start 100 give 50 points, which getSeekTime turns into seconds.
    if (X < off) {
      into = off - X;
      // With the playhead 2 points or more beyond the end of the wave the label keeps its text.
      // For a wave of 40 points the limit is 42, so the 50 above would stop here.
      if (!(into < music->flWaveViewLength + 2)) return;
    }
    label->setText(reel::timeFormatted(getSeekTime(into)));
    return;
  }
}

}  // namespace sonvelle

// The editor's appearance refresh, the bottom panel's layout, the trimmed-clip hand-back and
// a few small view utilities.
#include <algorithm>
#include <cmath>

#include "app/editor/music_placement.h"
#include "app/editor/view_controller.h"
#include "app/services/app_bundle.h"
#include "app/services/device_detector.h"
#include "app/services/image_effects.h"
#include "app/services/snvl_data_controller.h"
#include "app/services/view_effects.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "reelforge/model/facade/data_controller.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

namespace {

constexpr double kToolsStripHeight = 50;  // above the window's bottom inset
constexpr double kPanelLayoutSeconds = 0.2;
constexpr double kLoopTileHeight = 40;  // a row's height
constexpr double kPadBlurFadeSeconds = 0.25;

ui::Color themeColor(const char* name, ui::Color fallback) { return AppBundle::color(name).value_or(fallback); }

bool isPad() { return ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

// Without an app window the inset counts as 0, and the tools strip is then 50 high.
double windowBottomInset() {
  ui::Window* window = DeviceDetector::appWindow();
  return window ? window->safeAreaInsets().bottom : 0;
}

}  // namespace

// ---- Appearance ----

void ViewController::updateCurrentTheme() {
  ThemeSupportedViewController::updateCurrentTheme();
  // A theme can be applied before the views exist, and then there is nothing to paint.
  if (!btnAddMusic) return;
  // The last argument, false, runs the gradient from left to right; paintAddMusicGradient passes
  // true for top to bottom.
  mrw_setGradientColor(*btnAddMusic, themeColor("Color_audio_sg_from", ui::Color::rgb255(255, 106, 32)),
                       themeColor("Color_audio_sg_to", ui::Color::rgb255(255, 61, 110)), false);
  // Half the height gives round ends, and clipping makes the gradient layer follow them.
  btnAddMusic->setCornerRadius(btnAddMusic->frame().size.height / 2);
  btnAddMusic->setClipsToBounds(true);
  paintAddMusicGradient();
  loopImage = mrw_resizeImageForHeight(AppBundle::image("m_loop_background"), kLoopTileHeight);
  // At load the editing model is not reached yet and there are no rows to redraw.
  if (dataCntl) changeMusicViews();
}

// Top to bottom, from clear into the strip's colour: the rows fade out above the tools.
void ViewController::paintAddMusicGradient() {
  if (!viewAddMusicGradient) return;
  // The clear end is the strip's own colour at alpha 0, so only the opacity changes along the fade
  // and no other tint shows in the middle.
  const ui::Color strip = themeColor("Color_music_gradient", ui::Color::rgb255(28, 28, 32));
  mrw_setGradientColor(*viewAddMusicGradient, strip.withAlpha(0), strip, true);
}

void ViewController::viewDidLayoutSubviews() {
  ThemeSupportedViewController::viewDidLayoutSubviews();
  paintAddMusicGradient();  // the gradient layer takes the strip's size when it is made
}

// ---- Bottom panel ----

void ViewController::downBottomPanel() {
  if (!viewScrollAudioEditing) return;
  // The width is kept and the height follows the number of tracks: two tracks give 30 + 70 * 2 =
  // 170.
  viewScrollAudioEditing->setContentSize(
      {viewScrollAudioEditing->contentSize().width, music_rows::contentHeight(musicCount())});
  adjustActionPanel();
}

// Stands the tools on the panel's bottom and gives the rows what is left below the reel. In a
// panel 400 high with a bottom inset of 34, the tools take 84 and start at 316; a reel ending at
// 84 leaves the rows 232.
void ViewController::adjustActionPanel() {
  if (!viewActionPanel || !viewEditMusicContainer || !viewScrollAudioEditing || !viewThumbneilContainer) return;
  const core::Rect panel = viewActionPanel->bounds();
  const double toolsHeight = windowBottomInset() + kToolsStripHeight;
  const core::Rect tools = core::Rect::make(0, panel.size.height - toolsHeight, panel.size.width, toolsHeight);
  const double rowsTop = viewThumbneilContainer->frame().maxY();
  // In a panel too short for both, the rows get height 0 instead of a negative one.
  const core::Rect rows = core::Rect::make(0, rowsTop, panel.size.width, std::max(0.0, tools.origin.y - rowsTop));
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(kPanelLayoutSeconds, [weak, tools, rows] {
    auto s = std::static_pointer_cast<ViewController>(weak.lock());
    if (!s) return;
    s->viewEditMusicContainer->setFrame(tools);
    s->viewScrollAudioEditing->setFrame(rows);
  });
}

// ---- Trimmed-clip hand-back ----

std::expected<void, core::Error> ViewController::setTrimmedVideoProperty(
    const std::shared_ptr<reelforge::VideoProperty>& clip) {
  // The checks come before any change, so a refused clip leaves the record, the preview and the
  // reel as they were.
  if (!clip) return std::unexpected(core::Error{"media", 1, "no clip was handed back"});
  // The end must be strictly later: 3 s to 3 s is refused. Validity is tested first because an
  // invalid time has no seconds worth comparing.
  if (!clip->timeStart.isValid() || !clip->timeEnd.isValid() ||
      !(clip->timeEnd.seconds() > clip->timeStart.seconds())) {
    core::log("Trimmed clip refused: its end does not follow its start");
    return std::unexpected(core::Error{"media", 2, "the trimmed clip's end does not follow its start"});
  }
  if (isPad()) videoTrimmingCanceled();
  // This cover is taken away again by the rebuild of the composition below.
  viewProgress->setHidden(false);

  // A piece kept from 2 s to 7 s gets a duration of 5 s, and both length fields start from it.
  clip->timeDuration = clip->timeEnd - clip->timeStart;
  clip->timeDurationSpeedAdjusted = clip->timeDuration;
  SNVLDataController::sharedInstance()->updateThumbImageFor(clip);
  clip->boolTrimmed = true;

  // The old playhead may lie beyond the new end, so the stored seek values, the player and the
  // label go back to zero together.
  flLastSeek = 0;
  timeLastSeek = core::Time::zero();
  if (avPlayer) avPlayer->seekToTime(core::Time::zero());
  lblSeekTime->setText("00:00");
  if (clip->mediaPropertyType == reelforge::kMediaPropertyTypeSlowMoVideo)
    if (auto slowMo = std::dynamic_pointer_cast<reelforge::SlowMoVideoProperty>(clip)) slowMo->updateSlowMoRange();

  createVideoComposition();
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  // The reel and the rows are redrawn in a later main-queue turn. At 12 pt a second, a cut from 10
  // s to 5 s shortens the reel from 120 to 60 pt, and a track at 96 pt is pulled back to 48, one
  // second before the end.
  core::Queue::main().async([weak] {
    auto s = std::static_pointer_cast<ViewController>(weak.lock());
    if (!s) return;
    s->createVideoThumbneil();  // the reel's new length first: the tracks are pulled back against it
    s->checkMusicProperty();
    s->changeMusicViews();
  });
  return {};
}

// Only a pad dims the panel while a trim screen is up; on a phone there is nothing to undo, and
// bringing the seek-time view forward would cover the recording's stop button.
void ViewController::videoTrimmingCanceled() {
  if (!isPad()) return;
  // The order counts: the progress bar is brought forward last and ends on top, with the seek time
  // just beneath it.
  viewActionPanel->bringSubviewToFront(viewSeekTime.get());
  viewActionPanel->bringSubviewToFront(viewProgressBar.get());
  viewProgressBar->setAlpha(1);
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  ui::View::animate(
      kPadBlurFadeSeconds,
      [weak] {
        auto s = std::static_pointer_cast<ViewController>(weak.lock());
        if (!s) return;
        for (auto& blur : {s->viewPadBlurPanel, s->viewPadBlurAbove})
          if (blur) blur->setAlpha(0);
      },
      [weak](bool) {
        auto s = std::static_pointer_cast<ViewController>(weak.lock());
        if (!s) return;
        // Shown but clear: a view at alpha 0 takes no touches.
        for (auto& blur : {s->viewPadBlurPanel, s->viewPadBlurAbove})
          if (blur) blur->setHidden(false);
      });
}

// ---- Utilities ----

core::Size ViewController::getTopBarSize() const {
  // Without a navigation bar both values stay 0 and the stored size comes back unchanged. A top
  // bar 50 high with a navigation bar 44 high at y -20 gives 50 - 20 + 44 = 74.
  double barY = 0, barHeight = 0;
  if (auto* nav = navigationController())
    if (auto bar = nav->navigationBar()) {
      barY = bar->frame().origin.y;
      barHeight = bar->frame().size.height;
    }
  return {sizeTopBar.width, sizeTopBar.height - std::fabs(barY) + barHeight};
}

// The animation changes only what is drawn while it runs, so the layer is also given the new
// bounds; otherwise it would jump back at the end. The origin is kept.
void ViewController::resizeLayer(ui::Layer& layer, core::Size size) {
  const core::Rect from = layer.bounds();
  const core::Rect to{from.origin, size};
  auto animation = ui::BasicAnimation::withKeyPath("bounds");
  animation->fromValue = from;
  animation->toValue = to;
  layer.addAnimation(animation, "bounds");
  layer.setBounds(to);
}

void ViewController::moveLayer(ui::Layer& layer, core::Point point) {
  auto animation = ui::BasicAnimation::withKeyPath("position");
  // Read before setPosition below, or the animation would start where it ends.
  animation->fromValue = layer.position();
  animation->toValue = point;
  layer.addAnimation(animation, "position");
  layer.setPosition(point);
}

// Scales the view up past its size and lets it settle: to 1.1 in 0.2 s, to 0.9 in 0.15 s, and to
// its own size in 0.15 s, half a second in all. Each step starts from the completion of the one
// before, and only the transform is touched.
void ViewController::addSubviewWithBounce(const std::shared_ptr<ui::View>& view) {
  if (!view) return;
  // A scale of exactly 0 would give a transform with no inverse, so the start is just above it.
  view->setTransform(core::AffineTransform::makeScale(0.001, 0.001));
  // The steps hold the view weakly; if it is released midway, the remaining ones change nothing.
  std::weak_ptr<ui::View> weak = view;
  auto scaleTo = [weak](double scale) {
    return [weak, scale] {
      if (auto v = weak.lock()) v->setTransform(core::AffineTransform::makeScale(scale, scale));
    };
  };
  ui::View::animate(0.2, scaleTo(1.1), [weak, scaleTo](bool) {
    ui::View::animate(0.15, scaleTo(0.9), [weak](bool) {
      ui::View::animate(0.15, [weak] {
        if (auto v = weak.lock()) v->setTransform(core::AffineTransform::identity());
      });
    });
  });
}

void ViewController::waitToDismiss() { dismissViewController(true); }

}  // namespace sonvelle

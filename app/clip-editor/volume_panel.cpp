/*
 * Builds the volume panel in code, registers it as a nib, and keeps slider, marker and end buttons
 * in step. Moving the slider or pressing an end button goes through one path that redraws the
 * marker and tells the delegate, which adjusts the preview. The clip's record is read by
 * reInitialize and written only by applyCurrentVolume. Record, player and delegate are held
 * weakly, so each use locks them first and skips the step when they are gone.
 */
#include "app/clip-editor/volume_panel.h"

#include <cmath>

#include "app/services/app_bundle.h"
#include "app/services/view_effects.h"
#include "platform/core/log.h"
#include "platform/ui/storyboard.h"

namespace sonvelle {

namespace {

std::shared_ptr<ui::Image> icon(const char* name) { return AppBundle::image(name); }

}  // namespace

// Safe to call repeatedly: a nib already registered under this name is kept. The frames are laid
// out for a width of 375, and the autoresizing masks adapt them when make sets the real frame.
void VolumePanel::registerNib() {
  if (ui::Nib::exists(kNib)) return;
  ui::Nib::registerNib(kNib, [](ui::ViewController*) -> std::vector<std::shared_ptr<ui::View>> {
    auto panel = std::make_shared<VolumePanel>();
    const double width = 375;
    panel->setFrame({0, 0, width, 150});
    auto title = AppBundle::color("Color_Text_Title").value_or(ui::Color::blackColor());
    panel->btnVolumeLow = std::make_shared<ui::Button>();
    panel->btnVolumeLow->setFrame({16, 104, 40, 40});
    panel->btnVolumeLow->setImage(icon("volume_low"), ui::ControlStateNormal);
    panel->btnVolumeHigh = std::make_shared<ui::Button>();
    panel->btnVolumeHigh->setFrame({width - 56, 104, 40, 40});
    panel->btnVolumeHigh->setImage(icon("volume_high"), ui::ControlStateNormal);
    panel->viewProgressBG = std::make_shared<ui::View>(core::Rect{16, 76, width - 32, 8});
    panel->viewProgressBG->setCornerRadius(4);
    panel->viewProgressBG->setClipsToBounds(true);
    // The bar spans 76 to 84 and the slider 60 to 100, so both centre on 80. The slider's own
    // track is clear, which lets the gradient bar underneath act as the visible track.
    panel->slVolume = std::make_shared<ui::Slider>(core::Rect{16, 60, width - 32, 40});
    panel->slVolume->minimumTrackTintColor = ui::Color::clearColor();
    panel->slVolume->maximumTrackTintColor = ui::Color::clearColor();
    // The slider spans the buttons below its ends, so its marker covers the button of the end
    // it reaches; the marker's row spans the panel, so its left edge is in the buttons' terms.
    auto markerRow = std::make_shared<ui::View>(core::Rect{0, 22, width, 30});
    panel->viewSlProgress = std::make_shared<ui::View>(core::Rect{0, 0, 44, 30});
    panel->viewSlProgress->setBackgroundColor(title);
    panel->viewSlProgress->setCornerRadius(8);
    panel->lblVolume = std::make_shared<ui::Label>(panel->viewSlProgress->bounds());
    panel->lblVolume->setTextAlignment(ui::TextAlignment::Center);
    panel->lblVolume->setFont(ui::Font::systemFont(13, ui::FontWeight::Medium));
    panel->lblVolume->setTextColor(AppBundle::color("Color_filter_select").value_or(ui::Color::whiteColor()));
    panel->viewSlProgress->addSubview(panel->lblVolume);
    markerRow->addSubview(panel->viewSlProgress);
    for (auto& v : std::vector<std::shared_ptr<ui::View>>{panel->viewProgressBG, panel->slVolume, markerRow})
      v->setAutoresizingMask(ui::FlexibleWidth);
    panel->btnVolumeHigh->setAutoresizingMask(ui::FlexibleLeftMargin);
    for (auto& v : std::vector<std::shared_ptr<ui::View>>{panel->viewProgressBG, panel->slVolume, markerRow,
                                                          panel->btnVolumeLow, panel->btnVolumeHigh})
      panel->addSubview(v);
    return {panel};
  });
}

// Returns null when the nib yields no VolumePanel, so callers must check. The handlers are stored
// in controls the panel owns, so they capture it weakly to avoid a cycle.
std::shared_ptr<VolumePanel> VolumePanel::make(const core::Rect& frame) {
  registerNib();
  auto views = ui::Nib::instantiate(kNib);
  auto panel = views.empty() ? nullptr : std::dynamic_pointer_cast<VolumePanel>(views.front());
  if (!panel) return nullptr;
  panel->setFrame(frame);
  panel->slVolume->setMaximumValue(1.0);
  panel->slVolume->setMinimumValue(0.0);
  std::weak_ptr<ui::View> weak = panel;
  auto self = [weak] { return std::static_pointer_cast<VolumePanel>(weak.lock()); };
  panel->slVolume->addTarget(panel.get(), "slVolumeChanges:", ui::ControlEventValueChanged,
                             [self](ui::Control&, const ui::Event*) {
                               if (auto p = self()) p->slVolumeChanges();
                             });
  panel->btnVolumeLow->addTarget(panel.get(), "btnMinVolumePressed:", ui::ControlEventTouchUpInside,
                                 [self](ui::Control&, const ui::Event*) {
                                   if (auto p = self()) p->btnMinVolumePressed();
                                 });
  panel->btnVolumeHigh->addTarget(panel.get(), "btnMaxVolumePressed:", ui::ControlEventTouchUpInside,
                                  [self](ui::Control&, const ui::Event*) {
                                    if (auto p = self()) p->btnMaxVolumePressed();
                                  });
  return panel;
}

bool VolumePanel::isVideo(const reelforge::VideoProperty& record) {
  return record.mediaPropertyType == reelforge::kMediaPropertyTypeVideo ||
         record.mediaPropertyType == reelforge::kMediaPropertyTypeSlowMoVideo;
}

// Loads the clip's volume into the panel; without a record everything stays as it was. Only video
// and slow motion records are passed on to the preview. The slider is set before the marker is
// updated, because the marker's place and text are computed from it.
void VolumePanel::reInitialize() {
  auto record = activeMediaProperty.lock();
  if (!record) return;
  flPreviousVolume = record->flVolume;
  if (isVideo(*record))
    if (auto d = customDelegate.lock()) d->volumePanelVolumeChangedTo(record->flVolume);
  slVolume->setValue(static_cast<float>(record->flVolume));
  updateSliderViewProgress();
  updateSliderBackground();
}

// Shared by the slider and both end buttons, because setting the value in code needs the marker
// and preview updated explicitly. The clip keeps its old volume here.
void VolumePanel::volumeMoved() {
  updateSliderViewProgress();
  if (auto d = customDelegate.lock()) d->volumePanelVolumeChangedTo(static_cast<float>(slVolume->value()));
}

void VolumePanel::slVolumeChanges() { volumeMoved(); }

void VolumePanel::btnMinVolumePressed() {
  slVolume->setValue(0.0);
  volumeMoved();
}

void VolumePanel::btnMaxVolumePressed() {
  slVolume->setValue(1.0);
  volumeMoved();
}

// For a video the delegate's current clip takes the place of the panel's own record, so the value
// lands in the clip being edited now. If the delegate answers with a null pointer, nothing is
// written. The delegate is told last, since it has the host refresh the audio mix from the stored
// volume.
void VolumePanel::applyCurrentVolume() {
  double volume = static_cast<float>(slVolume->value());
  if (auto player = viewPlayer.lock()) player->pause();
  auto target = activeMediaProperty.lock();
  auto d = customDelegate.lock();
  if (target && isVideo(*target) && d)
    if (auto answer = d->getActiveMediaProperty()) target = *answer;
  if (target) target->flVolume = volume;
  if (d) d->volumePanelDonePressed();
}

void VolumePanel::btnCancelPressed() {
  if (auto player = viewPlayer.lock()) player->pause();
  if (auto d = customDelegate.lock()) d->volumePanelCancelPressed();
}

// Centres the marker on the thumb. With the slider at x 16, a 30 wide thumb at 100 inside it and a
// 44 wide marker, the thumb starts at 116, its centre is 131 and p is 109. The slider must have
// its final frame by then, or the marker lands in the wrong place.
void VolumePanel::updateSliderViewProgress() {
  core::Rect track = slVolume->trackRectForBounds(slVolume->bounds());
  core::Rect thumb = slVolume->thumbRectForBounds(slVolume->bounds(), track, slVolume->value());
  // The thumb in the panel's coordinates, as the buttons are.
  double thumbX = slVolume->frame().origin.x + thumb.origin.x;
  double width = viewSlProgress->bounds().size.width;
  double p = thumbX + thumb.size.width * 0.5 - width * 0.5;
  core::log("Volume {} => {}", slVolume->value(), p);
  clearConstants(*viewSlProgress);
  auto row = viewSlProgress->superview();
  viewSlProgress->setFrame({p, 0, width, row ? row->bounds().size.height : viewSlProgress->bounds().size.height});
  // Rounds rather than truncates: 0.35 held as a float is slightly below 0.35, and cutting off
  // 34.99 would show 34 instead of 35.
  lblVolume->setText(std::to_string(static_cast<int>(std::lround(slVolume->value() * 100))));
  // Both buttons start disabled and are enabled only while the marker is clear of them. In a 375
  // wide panel the low button ends at 56 and the high one starts at 319, so p of 109 enables both,
  // while p of 20 leaves the low one off.
  btnVolumeLow->setUserInteractionEnabled(false);
  btnVolumeHigh->setUserInteractionEnabled(false);
  core::Rect low = btnVolumeLow->frame();
  if (p > low.origin.x + low.size.width) btnVolumeLow->setUserInteractionEnabled(true);
  if (p < btnVolumeHigh->frame().origin.x) btnVolumeHigh->setUserInteractionEnabled(true);
}

// Uses one colour at two opacities, 0.1 and 1.0, replacing whatever alpha the asset has. The
// fallback applies when the colour asset is not found.
void VolumePanel::updateSliderBackground() {
  auto colour = AppBundle::color("Color_sl_gradient").value_or(ui::Color{1.0, 0.42, 0.13, 1});
  mrw_setGradientColor(*viewProgressBG, ui::Color{colour.red, colour.green, colour.blue, 0.1},
                       ui::Color{colour.red, colour.green, colour.blue, 1.0}, false);
}

// The colour is looked up again here, because the gradient was built from fixed components and
// would not follow a change of appearance by itself.
void VolumePanel::traitCollectionDidChange() { updateSliderBackground(); }

}  // namespace sonvelle

#pragma once

#include <memory>
#include <optional>

#include "app/clip-editor/single_video_player_view.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/view.h"
#include "reelforge/model/facade/timeline_types.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

class VolumePanelDelegate {
public:
  virtual ~VolumePanelDelegate() = default;
  virtual void volumePanelDonePressed() = 0;
  virtual void volumePanelCancelPressed() = 0;
  virtual void volumePanelVolumeChangedTo(double volume) { (void)volume; }
  // nullopt: not answered (the panel's own record is used).
  virtual std::optional<reelforge::VideoPropertyPtr> getActiveMediaProperty() { return std::nullopt; }
};

// The Volume tool's panel (nib "VolumePanel"): a 0...1 slider for the clip's own sound with a
// silence and a full-volume button and a marker over the thumb. The slider drives the preview
// at once; the clip's volume changes only when applyCurrentVolume runs.
class VolumePanel : public ui::View {
public:
  static constexpr const char* kNib = "VolumePanel";
  static void registerNib();
  static std::shared_ptr<VolumePanel> make(const core::Rect& frame);

  std::weak_ptr<VolumePanelDelegate> customDelegate;
  std::weak_ptr<SingleVideoPlayerView> viewPlayer;
  std::weak_ptr<reelforge::VideoProperty> activeMediaProperty;
  double flPreviousVolume = 0;

  std::shared_ptr<ui::Slider> slVolume;
  std::shared_ptr<ui::View> viewSlProgress;
  std::shared_ptr<ui::View> viewProgressBG;
  std::shared_ptr<ui::Button> btnVolumeLow;
  std::shared_ptr<ui::Button> btnVolumeHigh;
  std::shared_ptr<ui::Label> lblVolume;  // inside the marker

  void reInitialize();
  void slVolumeChanges();
  void btnMinVolumePressed();
  void btnMaxVolumePressed();
  void applyCurrentVolume();
  void btnCancelPressed();
  void updateSliderViewProgress();
  void updateSliderBackground();
  void traitCollectionDidChange();

private:
  void volumeMoved();
  static bool isVideo(const reelforge::VideoProperty& record);
};

}  // namespace sonvelle

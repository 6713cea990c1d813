#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/clip-editor/trim_controller_view.h"
#include "app/clip-editor/volume_panel.h"
#include "platform/core/value.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace sonvelle {

// What the tool bar needs of the clip editor it sits in.
class VideoEditToolHost : public TrimEditorHost {
public:
  virtual std::shared_ptr<ui::View> viewEditPanelContainer() = 0;
  virtual std::shared_ptr<ui::View> panelForTool(const std::string& title) = 0;  // "Filters", "Trim", ...
  virtual void panelWillShow(const std::string& title) { (void)title; }          // the filter strips scroll/reload
  virtual void resetAIEffectTimelineView() {}
  virtual void prepareForAIEffect() {}
  virtual void updateVideoPlayerAudioMix() {}
  virtual void hideAIEffectIndicatorViews() {}  // tells the main editor and hides the own dot
};

// The clip editor's tool bar: four tools, the panel of the chosen one, the trimmer and the
// volume panel, and the snapshot of the clip that Cancel puts back.
class VideoEditToolContainer : public ui::View, public VolumePanelDelegate, public TrimVideoDelegate {
public:
  static std::shared_ptr<VideoEditToolContainer> make(const core::Rect& frame);

  std::weak_ptr<VideoEditToolHost> viewController;
  std::shared_ptr<ui::Button> btnToolFilters, btnToolTrim, btnToolVolume, btnToolAiEffect;
  std::shared_ptr<ui::Button> toolSelected;
  std::shared_ptr<TrimControllerView> trimControllerView;
  std::shared_ptr<VolumePanel> volumePanel;
  reelforge::VideoPropertyPtr preVideoProperty;
  core::Value preEffects;
  bool boolInitialized = false;

  static std::optional<std::string> getToolTitleFor(int tag);
  std::shared_ptr<ui::Button> getToolForTitle(const std::string& title) const;

  void initialization();
  void activeVEToolBar(const std::string& title);
  void btnToolPressed(const std::shared_ptr<ui::Button>& button);
  void changeTool(const std::string& title);
  void selectDefaultTool(const std::string& title);
  void markToolAsSelected(const std::shared_ptr<ui::Button>& button);
  void presentPanelOfTool(const std::string& title, bool animated);
  void actionForTrimDone();
  void discardChanges();
  void updateVideoReel();
  void disableVideoReelUpdate();
  void checkVolume();
  void updateRequiredThingsForTheme();

  // Volume panel and trimmer.
  void volumePanelDonePressed() override;
  void volumePanelCancelPressed() override {}
  void volumePanelVolumeChangedTo(double volume) override;
  std::optional<reelforge::VideoPropertyPtr> getActiveMediaProperty() override;
  void trimDonePressed() override { trimCancelPressed(); }
  void trimCancelPressed() override {}

private:
  void reinitVolumePanel();
  void initTrimPanel();
  void makeVolumePanel();
  void applyAllVideoPropery() { actionForTrimDone(); }
  void dismissPanel(ui::View& panel);
  void showPanel(ui::View& panel);
  void dismissAllOtherAccodingTo(const ui::View& panel);
  void hideAIEffectIndicator();
};

}  // namespace sonvelle

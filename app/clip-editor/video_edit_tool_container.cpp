/*
 * Runs the tool bar of the clip editor: it switches between four tools, slides their panels in and
 * out, and moves pending edits into the active clip. A tap first applies the current trim and
 * volume, then changes the tool, which prepares the panel, presents it and marks the button. The
 * host supplies the panels and the player and is held weakly, so most steps check that it still
 * exists. initialization must run before the first edit, because the copies it takes are what
 * discardChanges restores.
 */
#include "app/clip-editor/video_edit_tool_container.h"

#include <cstdlib>

#include "app/services/app_bundle.h"
#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"
#include "app/services/snvl_data_controller.h"
#include "app/services/view_effects.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "platform/ui/alert.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace sonvelle {

namespace {

constexpr const char* kAIEffectPanelOpenedKey = "hasAIEffectPanelOpened";

// Ties a button's tag to its tool. A tap carries the tag, which is turned into the title that the
// rest of the class switches on; buttonName is what goes into the click event.
struct Tool {
  int tag;
  const char* title;
  const char* buttonName;
  const char* icon;
};
// The row order must match the button list in make, which pairs the two by index. The last row is
// also the fallback of toolOfTitle, so adding a tool means updating both places and the division
// of the width by four.
constexpr Tool kTools[] = {{1, "Filters", "filter", "tool_filters"},
                           {2, "Trim", "trim", "tool_trim"},
                           {3, "Volume", "volume", "tool_volume"},
                           {4, "AIEffect", "aieffect", "tool_aieffect"}};

// Never returns null: an unknown title gives the last row, the same fallback as getToolForTitle.
// changeTool relies on this and dereferences the result unchecked.
const Tool* toolOfTitle(const std::string& title) {
  for (const auto& t : kTools)
    if (title == t.title) return &t;
  return &kTools[3];
}

// The tool bar runs on systems from 13 on; an older profile cannot open the AI tool.
bool systemBefore13() { return std::atoi(ui::Device::current().systemVersion().c_str()) < 13; }

}  // namespace

// Splits the width evenly, so a 400 point bar has buttons 100 wide at 0, 100, 200 and 300. The bar
// owns its buttons and they own their handlers, so the handlers hold both only weakly; strong
// pointers would form a cycle and keep the bar alive.
std::shared_ptr<VideoEditToolContainer> VideoEditToolContainer::make(const core::Rect& frame) {
  auto bar = std::make_shared<VideoEditToolContainer>();
  bar->setFrame(frame);
  double width = frame.size.width / 4;
  std::weak_ptr<ui::View> weak = bar;
  std::shared_ptr<ui::Button>* buttons[] = {&bar->btnToolFilters, &bar->btnToolTrim, &bar->btnToolVolume,
                                            &bar->btnToolAiEffect};
  for (size_t i = 0; i < 4; ++i) {
    auto button = std::make_shared<ui::Button>();
    button->setFrame({width * static_cast<double>(i), 0, width, frame.size.height});
    button->setTag(kTools[i].tag);
    button->setImage(AppBundle::image(kTools[i].icon), ui::ControlStateNormal);
    button->setImage(AppBundle::image(std::string(kTools[i].icon) + "_selected"), ui::ControlStateSelected);
    button->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    std::weak_ptr<ui::Button> weakButton = button;
    button->addTarget(bar.get(), "btnToolPressed:", ui::ControlEventTouchUpInside,
                      [weak, weakButton](ui::Control&, const ui::Event*) {
                        auto self = std::static_pointer_cast<VideoEditToolContainer>(weak.lock());
                        if (auto b = weakButton.lock(); self && b) self->btnToolPressed(b);
                      });
    bar->addSubview(button);
    *buttons[i] = button;
  }
  return bar;
}

// Tags 1 to 4 give a title. Another tag gives nullopt, and btnToolPressed then leaves the tool as
// it is.
std::optional<std::string> VideoEditToolContainer::getToolTitleFor(int tag) {
  for (const auto& t : kTools)
    if (t.tag == tag) return t.title;
  return std::nullopt;
}

std::shared_ptr<ui::Button> VideoEditToolContainer::getToolForTitle(const std::string& title) const {
  if (title == "Trim") return btnToolTrim;
  if (title == "Filters") return btnToolFilters;
  if (title == "Volume") return btnToolVolume;
  return btnToolAiEffect;
}

// Takes the snapshot once per container; later calls return at once, so edits already made cannot
// overwrite it. The clip is copied because the live record is changed in place. Without an active
// clip the snapshot is null, and the flag still blocks a second try.
void VideoEditToolContainer::initialization() {
  if (boolInitialized) return;
  boolInitialized = true;
  auto facade = SNVLDataController::sharedInstance();
  auto clip = facade->getActiveVideoProperty();
  preVideoProperty = clip ? std::dynamic_pointer_cast<reelforge::VideoProperty>(clip->copy()) : nullptr;
  preEffects = facade->getAIEffectsInformation();
}

// The order matters: the trimmer must exist and know the current clip before selectDefaultTool
// asks it whether the clip can be trimmed. The default tool is shown without animation as a base,
// then the requested one is brought in over it. If Trim is requested for too short a clip,
// changeTool gives up and the Filters panel from the first step stays.
void VideoEditToolContainer::activeVEToolBar(const std::string& title) {
  reinitVolumePanel();
  initTrimPanel();
  if (trimControllerView) trimControllerView->reInitialize();
  selectDefaultTool("Trim");
  changeTool(title);
}

// Does nothing until the Volume tool has been opened once. The record is set again on each call
// because the panel holds it only weakly and the active clip may have changed.
void VideoEditToolContainer::reinitVolumePanel() {
  if (!volumePanel) return;
  auto clip = SNVLDataController::sharedInstance()->getActiveVideoProperty();
  volumePanel->activeMediaProperty = clip;
  volumePanel->reInitialize();
  if (clip) core::log("Trim Left {} Trim Right {}", clip->flLeftPosition, clip->flRightPosition);
}

// Builds the trimmer once. If the host or its panel is not there yet, the pointer stays null and
// the next call tries again.
void VideoEditToolContainer::initTrimPanel() {
  if (trimControllerView) return;
  auto host = viewController.lock();
  auto panel = host ? host->panelForTool("Trim") : nullptr;
  if (!panel) return;
  trimControllerView = TrimControllerView::make(panel->bounds());
  if (!trimControllerView) return;
  trimControllerView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  auto self = std::static_pointer_cast<VideoEditToolContainer>(shared_from_this());
  // The pointer shares ownership with this container while pointing at its delegate base.
  // shared_from_this needs the container to be owned by a shared_ptr already, as make arranges.
  trimControllerView->delegateTrimVideo = std::shared_ptr<TrimVideoDelegate>(self, self.get());
  trimControllerView->viewController = std::shared_ptr<TrimEditorHost>(host, host.get());
  panel->addSubview(trimControllerView);
}

// Built on first use of the Volume tool. The layout pass at the end settles the slider's frame
// before reinitVolumePanel, which changeTool calls next, places the marker from it.
void VideoEditToolContainer::makeVolumePanel() {
  if (volumePanel) return;
  auto host = viewController.lock();
  auto panel = host ? host->panelForTool("Volume") : nullptr;
  if (!panel) return;
  volumePanel = VolumePanel::make(panel->bounds());
  if (!volumePanel) return;
  volumePanel->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  volumePanel->viewPlayer = host->videoplayer();
  auto self = std::static_pointer_cast<VideoEditToolContainer>(shared_from_this());
  volumePanel->customDelegate = std::shared_ptr<VolumePanelDelegate>(self, self.get());
  panel->addSubview(volumePanel);
  volumePanel->layoutIfNeeded();
}

// The argument is ignored: Trim is chosen when the clip passes the check, otherwise Filters. The
// check runs without its message, so opening the editor does not alert by itself.
void VideoEditToolContainer::selectDefaultTool(const std::string&) {
  if (toolSelected) toolSelected->setSelected(false);
  toolSelected.reset();
  if (trimControllerView && trimControllerView->checkClipValidationWithMessage(false)) {
    markToolAsSelected(btnToolTrim);
    presentPanelOfTool("Trim", false);
  } else {
    markToolAsSelected(btnToolFilters);
    presentPanelOfTool("Filters", false);
  }
}

void VideoEditToolContainer::markToolAsSelected(const std::shared_ptr<ui::Button>& button) {
  if (toolSelected) toolSelected->setSelected(false);
  toolSelected = button;
  if (button) button->setSelected(true);
}

// A refused Trim returns before the event and the button mark, so the old tool stays selected. For
// Volume the panel must be made before it is filled, since reinitVolumePanel does nothing without
// one. An unknown title presents no panel but still marks and logs the AI effect button through
// the fallbacks.
void VideoEditToolContainer::changeTool(const std::string& title) {
  auto host = viewController.lock();
  if (title == "Trim") {
    if (!trimControllerView || !trimControllerView->checkClipValidationWithMessage(true)) return;
    presentPanelOfTool("Trim", true);
  } else if (title == "Volume") {
    makeVolumePanel();
    reinitVolumePanel();
    presentPanelOfTool("Volume", true);
  } else if (title == "Filters") {
    presentPanelOfTool("Filters", true);
  } else if (title == "AIEffect") {
    hideAIEffectIndicator();
    if (host) host->resetAIEffectTimelineView();
    presentPanelOfTool("AIEffect", true);
    if (host) host->prepareForAIEffect();
  }
  EventTracker::tagEvent(events::kClicked,
                         {{"screen name", "video edit"}, {"button name", toolOfTitle(title)->buttonName}});
  markToolAsSelected(getToolForTitle(title));
}

// The system check comes before the edits are applied, so a refused tap on the AI tool leaves the
// clip untouched. Tapping the selected tool again is ignored and applies nothing.
void VideoEditToolContainer::btnToolPressed(const std::shared_ptr<ui::Button>& button) {
  if (!button || button == toolSelected) return;
  if (button == btnToolAiEffect && systemBefore13()) {
    if (trimControllerView && trimControllerView->viewAVPlayer) trimControllerView->viewAVPlayer->pause();
    auto alert = ui::AlertController::alertControllerWithTitle(
        "This feature is available for the devices with iOS 13 and onwards", "", ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make("OK", ui::AlertActionStyle::Default));
    auto host = viewController.lock();
    auto presenter = std::dynamic_pointer_cast<ui::ViewController>(host);
    if (presenter) {
      // A controller that already presents something cannot present again, so the alert goes on
      // the topmost one in the chain.
      ui::ViewController* top = presenter.get();
      while (top->presentedViewController()) top = top->presentedViewController().get();
      top->presentViewController(alert, true, nullptr);
    }
    return;
  }
  // Must come before changeTool: it stores the slider value in the clip, and opening the Volume
  // panel reloads the slider from the clip.
  applyAllVideoPropery();
  if (auto title = getToolTitleFor(button->tag())) changeTool(*title);
}

// Parks the panel one container height down: in a container 300 high it lands at y 300, just below
// the visible area.
void VideoEditToolContainer::dismissPanel(ui::View& panel) {
  clearConstants(panel);
  auto container = panel.superview();
  if (!container) return;
  core::Rect b = container->bounds();
  panel.setFrame({b.origin.x, b.origin.y + b.size.height, b.size.width, b.size.height});
}

void VideoEditToolContainer::showPanel(ui::View& panel) {
  clearConstants(panel);
  if (auto container = panel.superview()) panel.setFrame(container->bounds());
}

void VideoEditToolContainer::dismissAllOtherAccodingTo(const ui::View& panel) {
  auto host = viewController.lock();
  auto container = host ? host->viewEditPanelContainer() : nullptr;
  if (!container) return;
  for (const auto& sub : container->subviews())
    if (sub.get() != &panel) dismissPanel(*sub);
}

// The panel is parked below first, so the slide always starts from there, and is brought to the
// front to pass over the old one. Titles other than the three tested here fall back to Trim.
void VideoEditToolContainer::presentPanelOfTool(const std::string& title, bool animated) {
  auto host = viewController.lock();
  if (!host) return;
  std::string which = title == "Filters" || title == "Volume" || title == "AIEffect" ? title : "Trim";
  auto panel = host->panelForTool(which);
  if (!panel || !panel->superview()) return;
  dismissPanel(*panel);
  host->panelWillShow("");
  panel->superview()->bringSubviewToFront(panel.get());
  if (!animated) {
    dismissAllOtherAccodingTo(*panel);
    showPanel(*panel);
    return;
  }
  auto& app = ui::Application::shared();
  // Touches are blocked during the slide so that a second tap cannot start a competing change.
  // Each begin needs its end, which is why the completion calls it even when the bar or the panel
  // is gone.
  app.beginIgnoringInteractionEvents();
  if (which == "Filters") host->panelWillShow(which);
  std::weak_ptr<ui::View> weakPanel = panel;
  std::weak_ptr<ui::View> weakSelf = weak_from_this();
  ui::View::animate(
      0.2, 0, ui::AnimationOptionCurveEaseOut, [this, panel] { showPanel(*panel); },
      [weakPanel, weakSelf, which](bool) {
        auto self = std::static_pointer_cast<VideoEditToolContainer>(weakSelf.lock());
        auto p = weakPanel.lock();
        if (self && p) {
          if (auto h = self->viewController.lock(); h && which == "Filters") h->panelWillShow(which);
          // The other panels are parked only now, when the new one covers them; doing it earlier
          // would show an empty container behind the slide.
          self->dismissAllOtherAccodingTo(*p);
          self->showPanel(*p);
        }
        ui::Application::shared().endIgnoringInteractionEvents();
      });
}

void VideoEditToolContainer::actionForTrimDone() {
  if (volumePanel) volumePanel->applyCurrentVolume();
  if (trimControllerView) trimControllerView->doneActionWithTimeAdjusted(true);
}

// Restores the values into the live record instead of replacing it, so pointers to that record
// stay valid. Only the fields named here go back, so a new editable property must be added to the
// list. The effects are put back even without a clip, which is why initialization has to have run.
void VideoEditToolContainer::discardChanges() {
  auto facade = SNVLDataController::sharedInstance();
  auto clip = facade->getActiveVideoProperty();
  if (clip && preVideoProperty) {
    const auto& pre = *preVideoProperty;
    clip->flVolume = pre.flVolume;
    clip->intFilter = pre.intFilter;
    clip->intFilterCategory = pre.intFilterCategory;
    clip->isFilterApplied = pre.isFilterApplied;
    clip->intGlitchFilter = pre.intGlitchFilter;
    clip->isGlitchApplied = pre.isGlitchApplied;
    clip->timeStart = pre.timeStart;
    clip->timeEnd = pre.timeEnd;
    clip->timeDuration = pre.timeDuration;
    clip->flLeftPosition = pre.flLeftPosition;
    clip->flRightPosition = pre.flRightPosition;
    clip->boolTrimmed = pre.boolTrimmed;
    clip->timeDurationWithTranx = pre.timeDurationWithTranx;
    clip->boolIsPropertyChanged = pre.boolIsPropertyChanged;
    clip->setTimeSpeedDivisor(pre.timeSpeedDivisor);
  }
  facade->setAIEffectsInformation(preEffects);
}

void VideoEditToolContainer::updateVideoReel() {
  if (trimControllerView) trimControllerView->updateVideoReel();
}

void VideoEditToolContainer::disableVideoReelUpdate() {
  if (trimControllerView) trimControllerView->boolDisableVideoReelUpdate = true;
}

void VideoEditToolContainer::checkVolume() {
  if (trimControllerView) trimControllerView->checkVolume();
}

void VideoEditToolContainer::updateRequiredThingsForTheme() {
  if (volumePanel) volumePanel->updateSliderBackground();
}

// The panel calls this after writing the volume to the clip, so the host already finds the new
// value there.
void VideoEditToolContainer::volumePanelDonePressed() {
  volumePanelCancelPressed();
  if (auto host = viewController.lock()) host->updateVideoPlayerAudioMix();
}

void VideoEditToolContainer::volumePanelVolumeChangedTo(double volume) {
  auto host = viewController.lock();
  if (auto player = host ? host->videoplayer() : nullptr) player->setPlayerVolume(volume);
}

// The optional is always filled here, though the pointer inside may be null; the panel then stores
// no volume instead of using its own record.
std::optional<reelforge::VideoPropertyPtr> VideoEditToolContainer::getActiveMediaProperty() {
  return SNVLDataController::sharedInstance()->getActiveVideoProperty();
}

// The stored key makes this a one-time step across launches. Its presence is tested, not its
// value, and it is written even when the host is gone.
void VideoEditToolContainer::hideAIEffectIndicator() {
  auto& defaults = core::UserDefaults::standard();
  if (defaults.hasKey(kAIEffectPanelOpenedKey)) return;
  if (auto host = viewController.lock()) host->hideAIEffectIndicatorViews();
  defaults.setBool(kAIEffectPanelOpenedKey, true);
  defaults.synchronize();
}

}  // namespace sonvelle

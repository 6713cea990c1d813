/*
 * Takes a new project from the button press to a running editor. A press opens the picker, the
 * picker calls back with the chosen media, and the editor is then set up and pushed under the
 * music screen. The flow reaches the screen through homeScreen() and looks it up afresh in each
 * callback, because it may be gone by then. The picker's event calls only log and send tracking
 * events.
 */
#include "app/shell/home_new_project_flow.h"

#include "app/services/event_tracker.h"
#include "app/services/snvl_data_controller.h"
#include "app/shell/picked_media.h"
#include "app/shell/picker_presenter.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "reelforge/model/facade/data_controller.h"

namespace sonvelle {

namespace {

constexpr int64_t kStatusNewProject = 0;

}  // namespace

void HomeNewProjectFlow::btnCreateNewPressed(const void* sender) {
  // A new project starts without the last project's lookup image.
  if (auto model = SNVLDataController::sharedInstance()->getDataController()) model->setLookUpImage(nullptr);
  showPickerWithAnimation(true);
  // A null sender is the grid's placeholder cell. It is reported as "create new" and sends no
  // "Clicked" event.
  EventTracker::tagEvent("Screen", {{"NAME", "picker"}, {"source", sender ? "new project" : "create new"}});
  if (sender) EventTracker::tagEvent("Clicked", {{"screen name", "home"}, {"button name", "new project"}});
}

// Setting the flag before the picker is embedded makes a second tap within kButtonGuardSeconds
// (0.5) return early, so two pickers are not stacked.
void HomeNewProjectFlow::showPickerWithAnimation(bool animated) {
  if (boolShouldDisablePickerShowingOption) {
    core::log("btnCreateNewPressed boolShouldDisablePickerShowingOption");
    return;
  }
  auto home = homeScreen();
  boolShouldDisablePickerShowingOption = true;
  std::weak_ptr<ui::ViewController> weakHome = home;
  // The block holds a raw this. The home screen inherits this flow, so a live weakHome means that
  // this is still valid; otherwise the flag is left untouched.
  core::Queue::main().asyncAfter(kButtonGuardSeconds, [this, weakHome] {
    if (weakHome.lock()) boolShouldDisablePickerShowingOption = false;
  });
  core::log("btnCreateNewPressed showPickerWithAnimation");
  PickerPresenter::sharedInstance()->embedOn(home, kMediaTypeVideos, animated);
}

void HomeNewProjectFlow::mediaPickerDidEndLoading() {
  if (auto home = homeScreen()) removeActivityIndicator(*home->view());
}

// Goes back to the root of the stack however many screens lie above it, whereas cancel below
// removes just the top one.
void HomeNewProjectFlow::dismissMediaPicker(ui::ViewController&) {
  auto home = homeScreen();
  if (auto* navigation = home ? home->navigationController() : nullptr) navigation->popToRootViewController(true);
}

void HomeNewProjectFlow::mediaPickerCancelPressed() {
  auto home = homeScreen();
  if (auto* navigation = home ? home->navigationController() : nullptr) navigation->popViewController(true);
}

// Returns early when an editor exists, so the frame is adjusted once per editor. A failed creation
// leaves the pointer null and the next pick tries again.
void HomeNewProjectFlow::createViewController() {
  if (viewController) return;
  viewController = makeEditor ? makeEditor() : nullptr;
  if (viewController) viewController->adjustRequiredViewFrame();
}

void HomeNewProjectFlow::mediaPickerDidFinishPickingMediaWithInfo(ui::ViewController&,
                                                                  const std::vector<snapwell::MediaPtr>& mediaList) {
  // Home asks for one item; the picker never sends an empty list.
  if (mediaList.empty() || !mediaList.front()) return;
  auto home = homeScreen();
  if (!home) return;
  createViewController();
  if (!viewController) {
    core::log("The editor could not be created");
    return;
  }
  // The project status and media must be set before startCurrentProject(), which runs later from
  // presentMusicThenPushEditor().
  viewController->setProjectStatus(kStatusNewProject, std::make_shared<PickedMedia>(mediaList.front()));
  viewController->setNeedShowFirstOnBoard(true);
  presentMusicThenPushEditor(home);
}

// The music screen comes up over everything; under it the editor goes onto the stack above
// the picker, which stays: home, picker, editor.
void HomeNewProjectFlow::presentMusicThenPushEditor(std::shared_ptr<ui::ViewController> home) {
  auto editor = viewController;
  // Holds the editor strongly, so it outlives the presentation, but home weakly. If home or its
  // navigation controller is gone when this runs, nothing is pushed or started.
  auto pushEditorAndStart = [weakHome = std::weak_ptr<ui::ViewController>(home), editor] {
    auto host = weakHome.lock();
    auto* navigation = host ? host->navigationController() : nullptr;
    if (!navigation) return;
    // Not animated, as the music screen normally covers the change. The editor is on the stack
    // before its project starts.
    navigation->pushViewController(editor->controller(), false);
    editor->startCurrentProject();
  };
  auto music = editor->makeMusicScreenForNewProject();
  // Without a music screen there is no presentation to wait for, so the editor is pushed right
  // away.
  if (!music) {
    pushEditorAndStart();
    return;
  }
  auto wrapper = std::make_shared<ui::NavigationController>(music);
  wrapper->setNavigationBarHidden(true);
  wrapper->modalPresentationStyle = ui::ModalPresentationStyle::FullScreen;
  // The push is the completion block, so it runs once the music screen is up and the user does not
  // see the stack change.
  home->presentViewController(wrapper, true, pushEditorAndStart);
}

// The callback name goes to the log only; the event carries the picker's screen name and one key
// with its value.
void HomeNewProjectFlow::sendPickerEvent(const std::string& callback, const std::string& event, const std::string& key,
                                         const std::string& value) {
  core::log("{}", callback);
  EventTracker::tagEvent(event, {{"screen name", "picker"}, {key, value}});
}

// Taps are sent as "Clicked" with a "button name", while the camera, swipe and iCloud reports
// further down are "Feature used" with a "feature name".
void HomeNewProjectFlow::pickerBackPressed() { sendPickerEvent("pickerBackPressed", "Clicked", "button name", "back"); }
void HomeNewProjectFlow::pickerCameraPressed() {
  sendPickerEvent("pickerCameraPressed", "Clicked", "button name", "camera");
}
void HomeNewProjectFlow::pickerAssetSelected() {
  sendPickerEvent("pickerAssetSelected", "Clicked", "button name", "asset");
}
void HomeNewProjectFlow::pickerAlbumSelected() {
  sendPickerEvent("pickerAlbumSelected", "Clicked", "button name", "album");
}
void HomeNewProjectFlow::pickerAlbumChangedBySwipe() {
  sendPickerEvent("pickerAlbumChangedBySwipe", "Feature used", "feature name", "swipe to change");
}
void HomeNewProjectFlow::pickerCameraUsed() {
  sendPickerEvent("pickerCameraUsed", "Feature used", "feature name", "camera used");
}
void HomeNewProjectFlow::pickerFrontCameraUsed() {
  sendPickerEvent("pickerFrontCameraUsed", "Feature used", "feature name", "front camera used");
}
void HomeNewProjectFlow::pickeriCloudMediaUsed() {
  sendPickerEvent("pickeriCloudMediaUsed", "Feature used", "feature name", "iCloud media used");
}

void HomeNewProjectFlow::insertActivityIndicator(ui::View& view) {
  auto indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  indicator->setTag(kActivityIndicatorTag);
  // Uses bounds, not frame, because a subview's center is given in its parent's own coordinates.
  indicator->setCenter(view.bounds().center());
  view.addSubview(indicator);
  indicator->startAnimating();
}

void HomeNewProjectFlow::removeActivityIndicator(ui::View& view) {
  // The tag finds the indicator again, so no pointer to it is kept. Without one in the view,
  // nothing happens.
  if (auto indicator = view.subviewWithTag(kActivityIndicatorTag)) indicator->removeFromSuperview();
}

}  // namespace sonvelle

/*
 * Joins home, its project grid, the new-project steps and the opening of saved projects in one
 * object, and gives home a flow object through which it reaches them. registerScene installs the
 * creators of both, so it has to run before home is asked for. The flow learns its screen in
 * makeProjectGrid and keeps it weakly; before that, and once the screen is gone, its calls do
 * nothing or answer null. Calls coming from the picker, the store and the transitions are handed
 * on to a named base or to the animators.
 */
#include "app/shell/home_screen.h"

#include "app/shell/picker_presenter.h"
#include "app/shell/program_screens.h"
#include "app/shell/selected_project_preview.h"
#include "platform/core/log.h"
#include "platform/ui/storyboard.h"
#include "snapwell/snapwell_controller.h"

namespace sonvelle {

void HomeScreen::registerScene() {
  ui::Storyboard::registerViewController(AllProjectViewController::kStoryboard, AllProjectViewController::kIdentifier,
                                         [](ui::Storyboard&) { return std::make_shared<HomeScreen>(); });
  HomeProjectFlow::setFactory([] { return std::make_shared<HomeScreenProjectFlow>(); });
}

HomeScreen::HomeScreen() {
  // Both are factories to be called later, so constructing home builds no preview and no editor.
  makeProjectPreview = []() -> std::shared_ptr<ProjectPreviewScreen> { return SelectedProjectPreview::make(); };
  makeEditor = [] { return makeMainEditor(connectMainEditor); };
}

std::shared_ptr<ProjectCollectionView> HomeScreen::makeGrid(const core::Rect& frame) {
  grid_ = ProjectCollectionView::make(frame);
  // shared_from_this needs a screen already owned by a shared_ptr, so the grid can't be made in
  // the constructor.
  auto self = std::static_pointer_cast<HomeScreen>(AllProjectViewController::shared_from_this());
  grid_->setProjectColViewDelegate(std::static_pointer_cast<ProjectCollectionViewDelegate>(self));
  grid_->setVcParent(self);
  return grid_;
}

void HomeScreen::reloadProjects() {
  if (!grid_) return;
  // Set before the reload so that the reload runs with it; reloadGrid in the flow reloads without
  // touching this flag.
  grid_->setBoolShouldLoadThumb(true);
  grid_->reloadData();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> HomeScreen::animationFor(ui::NavigationOperation operation,
                                                                                  ui::ViewController* from,
                                                                                  ui::ViewController* to) {
  return animators_.animationControllerForOperation(operation, from, to);
}

void HomeScreen::projectCreatedWithImage(const reelforge::Image& image) {
  // The qualified name matters: unqualified, this override would call itself without end.
  HomeProjectOpeningFlow::projectCreatedWithImage(image);
}

void HomeScreen::projectCreationCompleteWithSuccess(bool success) {
  HomeProjectOpeningFlow::projectCreationCompleteWithSuccess(success);
}

void HomeScreen::mediaPickerDidFinishPickingMediaWithInfo(snapwell::SnapwellController& picker,
                                                          const std::vector<snapwell::MediaPtr>& media) {
  HomeNewProjectFlow::mediaPickerDidFinishPickingMediaWithInfo(picker, media);
}

bool HomeScreen::dismissMediaPicker(snapwell::SnapwellController& picker) {
  HomeNewProjectFlow::dismissMediaPicker(picker);
  return true;
}

std::optional<bool> HomeScreen::musicViewControllerClosedWithMusic(bool closedWithMusic) {
  // The promotion's state is reset only when no track was chosen; otherwise it stays as it is
  // while the picker opens.
  if (closedWithMusic)
    showPickerWithAnimation(true);
  else
    PromoMusic::shared().resetAll();
  return true;
}

// ---- The flow home calls ----

std::shared_ptr<HomeScreen> HomeScreenProjectFlow::screen() const {
  // Null both when home has been destroyed and when it is some other kind of controller than
  // HomeScreen.
  return std::dynamic_pointer_cast<HomeScreen>(home_.lock());
}

std::shared_ptr<ui::View> HomeScreenProjectFlow::makeProjectGrid(AllProjectViewController& home,
                                                                 const core::Rect& frame) {
  // Stored before the check, because screen() reads home_. It stays stored even if no grid can be
  // made, so embedPicker still works for a plain home.
  home_ = home.shared_from_this();
  if (auto homeScreen = screen()) return homeScreen->makeGrid(frame);
  core::log("The home screen has no project grid");
  return nullptr;
}

void HomeScreenProjectFlow::reloadProjects() {
  if (auto homeScreen = screen()) homeScreen->reloadProjects();
}

void HomeScreenProjectFlow::reloadGrid() {
  if (auto homeScreen = screen(); homeScreen && homeScreen->grid()) homeScreen->grid()->reloadData();
}

// The grid's insets are never adjusted here: there is no automatic adjustment to turn off.
void HomeScreenProjectFlow::disableContentInsetAdjustment() {}

void HomeScreenProjectFlow::createNewProject() {
  // A sender: the button, not the grid's placeholder cell.
  if (auto homeScreen = screen()) homeScreen->btnCreateNewPressed(homeScreen.get());
}

void HomeScreenProjectFlow::embedPicker(int mediaType, bool animated) {
  // Uses home_ itself and not screen(), since any view controller can carry the picker.
  if (auto home = home_.lock()) PickerPresenter::sharedInstance()->embedOn(home, mediaType, animated);
}

void HomeScreenProjectFlow::actionAfterFinishTransition() {
  if (auto homeScreen = screen()) homeScreen->HomeProjectOpeningFlow::actionAfterFinishTransition();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> HomeScreenProjectFlow::animationControllerForOperation(
    ui::NavigationOperation operation, ui::ViewController* from, ui::ViewController* to) {
  auto homeScreen = screen();
  return homeScreen ? homeScreen->animationFor(operation, from, to) : nullptr;
}

}  // namespace sonvelle

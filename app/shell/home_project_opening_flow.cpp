/*
 * Takes a saved project from a tap on the grid to its preview, and from there to the editor or to
 * deletion. A tap records the item, its frame in home and a pending lookup, then either shows the
 * project at once or first asks about a lookup image that is not on the device; both answers lead
 * back to showVideo, the download only if it succeeds. The selected index, its rect and the
 * thumbnail view are shared by the transitions, cell hiding and deletion, so they are set before a
 * preview appears. Only the download leaves the main queue.
 */
#include "app/shell/home_project_opening_flow.h"

#include "app/services/app_bundle.h"
#include "app/services/clip_editor_link.h"
#include "app/services/event_tracker.h"
#include "app/services/player_frame_source.h"
#include "app/services/project_manager.h"
#include "app/services/snvl_data_controller.h"
#include "app/shell/lookup_image_download.h"
#include "app/shell/picker_presenter.h"
#include "app/shell/project_thumbnail.h"
#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "reelforge/model/facade/data_controller.h"
#include "wickbase/internet_connection.h"

namespace sonvelle {

namespace {

// Used by the lookup alert and by both project alerts; the titles tell the cases apart.
constexpr const char* kMediaMissingMessage = "Media are missing on library of this project.";
constexpr double kErrorMessageSeconds = 2;
// Category 1 holds filters whose lookup image the editing model does not take.
constexpr int64_t kCategoryWithoutLookup = 1;

// A missing project gives a null clip, so callers need one null test for both cases.
std::shared_ptr<reelforge::VideoProperty> clipOf(const std::shared_ptr<Project>& project) {
  return project ? project->getVideoProperty() : nullptr;
}

// Nobody keeps this HUD: the delayed hide takes it down after two seconds without blocking input
// code or needing a second call.
void showErrorMessage(ui::View& view, const std::string& text) {
  auto hud = ui::ProgressHUD::showHUDAddedTo(view, true);
  hud->setMode(ui::ProgressHUDMode::Text);
  hud->setLabelText(text);
  hud->hideAnimated(true, kErrorMessageSeconds);
}

}  // namespace

// Does nothing without a data controller. Callers also pass null on purpose: the model is reached
// through a shared controller and would otherwise keep the lookup set for the project opened
// before.
void HomeProjectOpeningFlow::filterImage(const reelforge::Image& image) {
  if (auto model = SNVLDataController::sharedInstance()->getDataController()) model->setLookUpImage(image);
}

// Gives the cell's frame in the coordinates of home's view, where the thumbnail transition runs.
// With the grid's superview placed at y 300 directly in home, a cell frame at y 10 becomes y 310.
// An empty rect comes back when the grid or home is missing.
core::Rect HomeProjectOpeningFlow::gridFrameInHome(const ui::IndexPath& indexPath) {
  auto grid = colViewProject();
  auto home = homeScreen();
  if (!grid || !home) return {};
  core::Rect frame = grid->frameForItemAtIndexPath(indexPath);
  ui::View* gridArea = grid->superview();
  return gridArea ? home->view()->convertRectFromView(frame, gridArea) : frame;
}

void HomeProjectOpeningFlow::showThumbnailOverSelectedCell(std::shared_ptr<ui::Image> image, core::Rect frame) {
  imgViewSelectedProj_->setImage(std::move(image));
  imgViewSelectedProj_->setFrame(frame);
  // Deleting a project hides this view, so it must be shown again for the next one.
  imgViewSelectedProj_->setHidden(false);
  // Not put on screen: it carries the picture and frame that the open and close transitions fly
  // from; on home it would lie, stale, over the cell that shows the same project.
}

// ---- Tap on the grid ----

void HomeProjectOpeningFlow::selectedProjectIndex(const ui::IndexPath& indexPath) {
  auto manager = ProjectManager::shared();
  // With no projects the grid still has one placeholder item, so a tap there means "create new",
  // and nothing about a selection is recorded.
  if (manager->allProjets().empty()) {
    btnCreateNewPressed(nullptr);
    EventTracker::tagEvent("Clicked", {{"screen name", "home"}, {"button name", "create new"}});
    return;
  }
  // Stored before any alert or download, because showVideo, deletion and the cell hiding read the
  // selection later, when the index path of the tap is gone.
  intSelectedProject = indexPath.item;
  rectSelectedImg = gridFrameInHome(indexPath);
  // Replaced as a whole, so a file name or address left by an earlier tap cannot be used for this
  // project.
  pending_ = PendingLookup{.projectIndex = indexPath.item};

  auto clip = clipOf(manager->projectAtIndex(indexPath.item));
  // Filter 0 means that no filter is applied, so there is no lookup image to wait for.
  if (!clip || clip->intFilter == 0) {
    filterImage(nullptr);
    showVideo(indexPath.item);
    return;
  }
  pending_.fileName = LookupImageDownload::fileNameFor(clip->intFilterCategory, clip->intFilter);
  auto facade = SNVLDataController::sharedInstance();
  if (auto lookup = facade->getImage(pending_.fileName)) {
    // The image must be on the device for category 1 as well, yet the model then gets null:
    // category 1 clears the lookup, category 2 sets it.
    filterImage(clip->intFilterCategory == kCategoryWithoutLookup ? nullptr : lookup);
    showVideo(indexPath.item);
    return;
  }
  // May hold no value. That is tested only once the user chooses the download, so going on without
  // the image works either way.
  pending_.address = facade->getPathForFilterImage(clip->intFilterCategory, clip->intFilter);
  offerLookupDownload();
}

// Returns as soon as the alert is up; the opening resumes in clickedButtonAtIndex, with pending_
// carrying the project across the wait.
void HomeProjectOpeningFlow::offerLookupDownload() {
  auto self = std::dynamic_pointer_cast<ui::AlertViewDelegate>(homeScreen());
  // "Downlaod" is the button's text as the app has always shown it.
  ui::AlertView::make("Empty Media!", kMediaMissingMessage, self, "Downlaod", {"Continue without download"})->show();
}

void HomeProjectOpeningFlow::clickedButtonAtIndex(ui::AlertView&, long buttonIndex) {
  if (buttonIndex != 0)
    continueWithoutLookup();
  else
    downloadLookupImage();
}

void HomeProjectOpeningFlow::continueWithoutLookup() {
  // Changes the project's own clip, not just this showing: category 2, filter 3 with glitch 2 all
  // become 0, so the next tap finds no filter and opens the project without asking.
  if (auto clip = clipOf(ProjectManager::shared()->projectAtIndex(pending_.projectIndex))) {
    clip->intFilter = 0;
    clip->intFilterCategory = 0;
    clip->isGlitchApplied = false;
    clip->intGlitchFilter = 0;
  }
  filterImage(nullptr);
  showVideo(pending_.projectIndex);
}

// Tests the connection first, then the catalogue and the address, and only then starts the fetch.
// Each early return leaves the project unopened and its filter untouched, so another tap asks
// again.
void HomeProjectOpeningFlow::downloadLookupImage() {
  auto home = homeScreen();
  if (!home) return;
  if (!wickbase::MRWInternetConnection::sharedInstance().isInternetConnected()) {
    wickbase::MRWInternetConnection::sharedInstance().showNoInternetAlert();
    return;
  }
  // The catalogue URL is only tested for presence here; the fetch uses the address worked out at
  // the tap.
  if (!ClipEditorLink::shared()->filterURL() || !pending_.address) {
    showErrorMessage(*home->view(), "Try again after sometime!!");
    return;
  }
  auto hud = ui::ProgressHUD::showHUDAddedTo(*home->view(), true);
  hud->setLabelText("Please wait...");
  // The fetch can outlast home. This flow is part of the home object, so the weak pointer tells
  // the main-queue block whether it may still use its members.
  std::weak_ptr<ui::ViewController> weakHome = home;
  // Built before leaving the main queue, so the worker uses its own copy and does not read the
  // flow's client and time-out fields.
  LookupImageDownload download(lookupClient, lookupTimeoutSeconds);
  std::string address = *pending_.address;
  // The fetch blocks until it has a result, which is why it runs on the global queue; the result
  // goes back to the main queue for the HUD, the model and the preview.
  core::Queue::global().async([weakHome, hud, download, address, this] {
    auto result = download.fetch(address);
    core::Queue::main().async([weakHome, hud, result, address, this] {
      // Hidden before the other tests, so the HUD goes away on success, on failure and when home
      // is gone.
      hud->hideAnimated(true);
      if (!weakHome.lock()) return;
      if (!result) {
        // Nothing saved, and home stays as it was.
        core::log("Lookup image not downloaded from {}: {}", address, result.error().describe());
        return;
      }
      lookupImageArrived(*result);
    });
  });
}

// Saves the image, reads it back, applies it and then opens the project. The order matters:
// showVideo takes the thumbnail from the clip, so the clip's filtered picture has to be ready by
// then.
void HomeProjectOpeningFlow::lookupImageArrived(const std::string& bytes) {
  auto facade = SNVLDataController::sharedInstance();
  auto path = facade->documentsPathForFileName(pending_.fileName);
  // Without a path or a saved file the project stays unopened and only the log tells of it.
  if (!path || !LookupImageDownload::saveUnlessPresent(*path, bytes)) {
    core::log("Lookup image not saved: {}", pending_.fileName);
    return;
  }
  // Read back by file name through the same call the tap uses, so an image that cannot be loaded
  // stops the opening here.
  auto lookup = facade->getImage(pending_.fileName);
  auto clip = clipOf(ProjectManager::shared()->projectAtIndex(pending_.projectIndex));
  if (!lookup || !clip) return;
  if (clip->intFilterCategory == kCategoryWithoutLookup) {
    filterImage(nullptr);
  } else {
    clip->imgFilteredThumbnail = facade->getFilteredImageShow(clip->imgFilteredThumbnail, lookup);
    filterImage(lookup);
  }
  showVideo(pending_.projectIndex);
}

// ---- Showing the project ----

void HomeProjectOpeningFlow::showVideo(int64_t index) {
  auto manager = ProjectManager::shared();
  auto project = manager->projectAtIndex(index);
  auto clip = clipOf(project);
  // Made active before the status is asked for, since that query takes no index and works on the
  // selected project.
  manager->editProject(project);
  int64_t status = manager->getResumableStatusForSelectedProject();
  // Status 0 goes straight to the preview, 1 shows an alert as well as the preview, and 2 shows
  // the alert alone and ends here.
  if (status == kClipUnusable) {
    showEmptyProjectAlertForProject(project, "Empty Project!");
    return;
  }
  if (status == kMusicMissing) showEmptyProjectAlertForProject(project, "Media Missing!");
  // The cell is hidden so that the project's picture is not seen twice while the thumbnail flies
  // out of its place.
  hideCurrentCell();
  auto thumbnail = filteredThumbnailImage(clip);
  showThumbnailOverSelectedCell(thumbnail, rectSelectedImg);
  showPreview(thumbnail);
  if (auto home = homeScreen()) core::log("Subviews ==> {}", home->view()->subviews().size());
}

// Does nothing when no preview is held. Asking for viewIfLoaded avoids loading a view just to
// remove it.
void HomeProjectOpeningFlow::removePreview() {
  if (!selectedProjectVC) return;
  auto previous = selectedProjectVC->controller();
  previous->removeFromParentViewController();
  if (auto view = previous->viewIfLoaded()) view->removeFromSuperview();
  selectedProjectVC.reset();
}

// Holds at most one preview: the old one is detached before a new one is made. The view is framed,
// added and laid out before the player is created and the transition starts, so both work with
// final sizes.
void HomeProjectOpeningFlow::showPreview(const std::shared_ptr<ui::Image>& thumbnail) {
  auto home = homeScreen();
  if (!home) return;
  removePreview();
  // An unset factory and a factory that returns null end the same way, with a log line and no
  // preview.
  selectedProjectVC = makeProjectPreview ? makeProjectPreview() : nullptr;
  if (!selectedProjectVC) {
    core::log("Project preview not available");
    return;
  }
  auto preview = selectedProjectVC;
  auto controller = preview->controller();
  preview->setProjectType(1);
  preview->setImgTransition(thumbnail);
  if (auto image = preview->imgViewSelectedProj()) image->setImage(thumbnail);
  preview->setIntSelectedProject(intSelectedProject);
  preview->setSpDelegate(std::dynamic_pointer_cast<ProjectPreviewDelegate>(home));
  controller->modalPresentationStyle = ui::ModalPresentationStyle::OverCurrentContext;

  auto previewView = controller->view();
  previewView->setFrame(home->view()->bounds());
  home->view()->addSubview(previewView);
  preview->adjustViews();
  previewView->setHidden(false);
  home->addChildViewController(controller);
  previewView->layoutIfNeeded();
  // The flight starts from the thumbnail's frame, which showVideo has just set to the tapped
  // cell's rect.
  preview->setRectFrom(imgViewSelectedProj_->frame());
  preview->createPlayerSelectedProject();
  // Captured weakly, so a preview that keeps its completion does not keep itself alive.
  std::weak_ptr<ProjectPreviewScreen> weakPreview = preview;
  preview->presentSelectedProject(true, [this, weakPreview, weakHome = std::weak_ptr<ui::ViewController>(home)] {
    auto shown = weakPreview.lock();
    if (!shown || !weakHome.lock()) return;
    // Once the preview is open the thumbnail takes the frame where the flight ended, which gives a
    // later transition its starting point.
    if (auto transition = shown->imgViewTransition()) imgViewSelectedProj_->setFrame(transition->frame());
  });
}

// "Delete" acts on intSelectedProject, so the alert must be about the project tapped last.
void HomeProjectOpeningFlow::showEmptyProjectAlertForProject(const std::shared_ptr<Project>&,
                                                             const std::string& title) {
  auto home = homeScreen();
  if (!home) return;
  auto alert =
      ui::AlertController::alertControllerWithTitle(title, kMediaMissingMessage, ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Default));
  std::weak_ptr<ui::ViewController> weakHome = home;
  alert->addAction(ui::AlertAction::make("Delete", ui::AlertActionStyle::Default, [this, weakHome](ui::AlertAction&) {
    if (!weakHome.lock()) return;
    // Looked up when the button is pressed, not when the alert is built: for missing music,
    // showVideo raises the alert before the preview exists.
    if (selectedProjectVC) {
      // The deletion waits for the closing transition, which still needs the project's cell and
      // thumbnail.
      selectedProjectVC->presentSelectedProject(false, [this, weakHome] {
        if (weakHome.lock()) actionForDeleteProject();
      });
    } else {
      actionForDeleteProject();
    }
  }));
  home->presentViewController(alert, true);
}

// ---- Delete and edit ----

void HomeProjectOpeningFlow::actionForDeleteProject() {
  auto manager = ProjectManager::shared();
  SNVLDataController::sharedInstance()->clearRequiredThings();
  // The store goes first: the grid and the projects section are updated afterwards and must see
  // the list without this project.
  manager->removeProjectAtIndex(intSelectedProject);
  // The deleted project's picture must not stay over home where the preview left it.
  imgViewSelectedProj_->setHidden(true);
  imgViewSelectedProj_->setImage(nullptr);
  if (auto grid = colViewProject()) {
    grid->deleteItemAtIndex(selectedIndexPath());
    updateMyProjectSection();
    // The cell that moved into the place shows.
    grid->hideCell(false, selectedIndexPath());
  }
  // Outside the grid test, so no deleted project stays active even when there is no grid.
  manager->editProject(nullptr);
}

void HomeProjectOpeningFlow::presentNextControllerProjectNumber(int64_t index) {
  createViewController();
  // Without an editor the method stops before it changes the active project.
  if (!viewController) return;
  auto manager = ProjectManager::shared();
  manager->editProject(manager->projectAtIndex(index));
  viewController->setProjectStatus(1, nullptr);
  auto home = homeScreen();
  if (auto* navigation = home ? home->navigationController() : nullptr)
    navigation->pushViewController(viewController->controller(), true);
}

void HomeProjectOpeningFlow::showSettingAlert(const std::shared_ptr<ui::ViewController>& screen) {
  PickerPresenter::showSettingAlert(screen);
}

// Works on the peeked item, kept in indexPathPreviewingProject, and goes straight to the editor
// without the lookup and status checks of a tap.
void HomeProjectOpeningFlow::editPreviewedProject() {
  hideCurrentCell();
  auto project = ProjectManager::shared()->activeProject();
  auto clip = clipOf(project);
  rectSelectedImg = colViewProject() ? colViewProject()->getRectForIndex(indexPathPreviewingProject) : core::Rect{};
  showThumbnailOverSelectedCell(clip ? imageFromPixelBuffer(clip->imgThumbnail) : nullptr, rectSelectedImg);
  // Doubled braces print as single ones, so a rect at 10, 300 sized 100 by 180 is logged as {{10,
  // 300}, {100, 180}}.
  core::log("Project Previewing Cell {{{{{}, {}}}, {{{}, {}}}}}", rectSelectedImg.origin.x, rectSelectedImg.origin.y,
            rectSelectedImg.size.width, rectSelectedImg.size.height);
  presentNextControllerProjectNumber(indexPathPreviewingProject.item);
}

// ---- Transition support ----

void HomeProjectOpeningFlow::hideCurrentCell() {
  if (auto grid = colViewProject()) grid->hideCell(true, selectedIndexPath());
}

void HomeProjectOpeningFlow::reloadCurrentCell() {
  if (auto grid = colViewProject()) grid->reloadAtIndex(selectedIndexPath());
  // Measured again after the reload, since scrolling or a changed item can leave the stored rect
  // out of date.
  rectSelectedImg = gridFrameInHome(selectedIndexPath());
}

void HomeProjectOpeningFlow::actionBeforeFinishTransition() {
  // Reload first, then hide, so that the hiding applies to the cell as reloaded.
  reloadCurrentCell();
  hideCurrentCell();
}

void HomeProjectOpeningFlow::actionAfterFinishTransition() {
  // Also refreshes rectSelectedImg, which the thumbnail's frame is taken from below.
  reloadCurrentCell();
  // Back over its cell: after an edit from the preview it still had the preview's frame, and
  // shown there it would cover home with a picture of the project.
  imgViewSelectedProj_->setFrame(rectSelectedImg);
  imgViewSelectedProj_->setHidden(false);
}

void HomeProjectOpeningFlow::resetRequiredThingsForProjectUpdate() {
  if (auto grid = colViewProject()) {
    grid->reloadData();
    // The start of the content lies at minus the inset: a top inset of 20 needs the offset y -20.
    grid->setContentOffset({0, -grid->contentInset().top});
  }
  intSelectedProject = 0;
}

// ---- New project from the store ----

void HomeProjectOpeningFlow::projectCreationCompleteWithSuccess(bool success) {
  if (!success) return;
  // Passed as a function, so the picture is fetched only if there is a grid to show it over.
  showNewProjectAtFront([] { return filteredThumbnailImage(clipOf(ProjectManager::shared()->projectAtIndex(0))); });
}

// Creates the project here and takes the picture from the project's own thumbnail image, not from
// its clip.
void HomeProjectOpeningFlow::projectCreatedWithImage(const reelforge::Image& image) {
  ProjectManager::shared()->createNewProject({.thumbImage = image});
  showNewProjectAtFront([] {
    auto first = ProjectManager::shared()->projectAtIndex(0);
    return first ? imageFromPixelBuffer(first->thumbImage()) : nullptr;
  });
}

// The strip back at its start, the new project slid in at item 0 and selected, its thumbnail
// over it (where the closing transition will land).
void HomeProjectOpeningFlow::showNewProjectAtFront(const std::function<std::shared_ptr<ui::Image>()>& thumbnail) {
  auto grid = colViewProject();
  if (!grid) return;
  grid->setContentOffset({0, -grid->contentInset().top}, true);
  // The store must already have the new project at index 0, or the inserted item would show
  // another one.
  grid->insertItemAtIndex(ui::IndexPath::forItem(0, 0));
  intSelectedProject = 0;
  // Measured after the insertion, when item 0 is the new project's cell.
  rectSelectedImg = gridFrameInHome(ui::IndexPath::forItem(0, 0));
  showThumbnailOverSelectedCell(thumbnail(), rectSelectedImg);
  updateMyProjectSection();
}

}  // namespace sonvelle

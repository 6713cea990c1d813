/*
 * Keeps the in-memory project list beside the store and copies the editing model into the active
 * project. The list is loaded on first use; creating, removing and reordering then change it in
 * place. Saving has two steps: checkSaveElements pulls the clip, mask name and AI ranges from the
 * facade onto the active project, and the project's own save writes them. The active project is
 * held weakly, so the list or a caller must keep it alive.
 */
#include "app/services/project_manager.h"

#include <algorithm>

#include "app/services/resettable_shared.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "platform/core/uuid.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {

ResettableShared<ProjectManager> sharedManager;
ResettableShared<wickbase::ManagedObjectContext> sharedContext;

}  // namespace

std::shared_ptr<ProjectManager> ProjectManager::shared() {
  return sharedManager.get([] {
    std::shared_ptr<ProjectManager> manager(new ProjectManager());
    // The observer holds the manager weakly. A strong capture would keep it alive through its own
    // registration, and the destructor that removes the observer would not run.
    std::weak_ptr<ProjectManager> weak = manager;
    manager->backgroundObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::ApplicationDidEnterBackgroundNotification, nullptr, [weak](const core::Notification& notification) {
          if (auto self = weak.lock()) self->appEnteredBackground(notification);
        });
    return manager;
  });
}

ProjectManager::~ProjectManager() {
  if (backgroundObserver_) core::NotificationCenter::defaultCenter().removeObserver(backgroundObserver_);
}

std::shared_ptr<wickbase::ManagedObjectContext> ProjectManager::defaultContext() {
  return sharedContext.get([] { return wickbase::MRKeyedContext::sharedInstance().contextForKey("CoreDataModels"); });
}

void ProjectManager::resetForTesting() {
  sharedManager.reset();
  sharedContext.reset();
}

const std::vector<std::shared_ptr<Project>>& ProjectManager::allProjets() {
  if (!loaded_) {
    // The false asks for descending dates, which puts the newest project at index 0.
    projects_ = wickbase::MRCoreObject::readUsing<Project>(defaultContext(), {{"creationDate", false}});
    loaded_ = true;
  }
  return projects_;
}

void ProjectManager::setProjects(std::vector<std::shared_ptr<Project>> projects) {
  projects_ = std::move(projects);
  // Without this the next allProjets() would replace the given list with one read from the store.
  loaded_ = true;
}

std::shared_ptr<Project> ProjectManager::projectAtIndex(int64_t index) {
  const auto& list = allProjets();
  // With two projects, indexes 0 and 1 pass, while -1 and 2 give null.
  if (index < 0 || index >= static_cast<int64_t>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)];
}

// Returns null when the insert fails, leaving the active project as it was and the listener
// uncalled. The list must be loaded first: with loaded_ still false, the next allProjets() would
// overwrite projects_ and lose the object inserted here.
std::shared_ptr<Project> ProjectManager::createNewProject(const NewProjectInfo& info) {
  allProjets();  // the list is loaded before the new project joins it
  auto project = wickbase::MRCoreObject::insertIntoContext<Project>(
      defaultContext(), {{"guid", core::uuidString()}, {"creationDate", core::Date::now().timeIntervalSince1970}});
  if (!project) return nullptr;
  project->setThumbImage(info.thumbImage);
  project->setName(info.name);
  project->addVideo(SNVLDataController::sharedInstance()->getActiveVideoProperty());
  // Both children start without a value, so the AI list reads as none until a save stores one,
  // even an empty one.
  project->addMaskVideo(std::nullopt);
  project->addAIEffectListAsNSObject(std::nullopt);
  project->save();
  projects_.insert(projects_.begin(), project);
  setActiveProject(project);
  if (auto listener = projectStateChangeListener()) listener->projectCreationCompleteWithSuccess(true);
  return project;
}

// Matches by pointer, not by guid. Pass a pointer held outside projects_: a reference to one of
// its elements would change while the erase shifts them.
void ProjectManager::removeFromList(const std::shared_ptr<Project>& project) {
  std::erase(projects_, project);
  if (activeProject() == project) activeProject_.reset();
}

void ProjectManager::removeProjectAtIndex(int64_t index) {
  auto project = projectAtIndex(index);
  if (!project) return;
  project->remove();
  // Without an active project the background save cannot write records for a deleted one.
  removeFromList(project);
}

bool ProjectManager::isFirstTimeLaunched() {
  auto& defaults = core::UserDefaults::standard();
  // The stored flag means "already asked", so an unset default reads false and the answer is true.
  bool asked = defaults.boolForKey("FirstTime");
  defaults.setBool("FirstTime", true);
  return !asked;
}

void ProjectManager::updateCurrentProjectPosition() {
  auto active = activeProject();
  // A reference, so it sees the projects that the next call may load.
  auto& list = projects_;
  allProjets();
  // With a single project there is nothing to move, and its date stays unchanged.
  if (!active || list.size() <= 1) return;
  auto it = std::find(list.begin(), list.end(), active);
  if (it == list.end()) return;
  auto oldIndex = static_cast<long>(it - list.begin());
  // The store sorts by this date when the list is next loaded, so without it the move would last
  // only until then. Nothing is saved here; the caller must do it.
  active->setCreationDate(core::Date::now());
  // The local pointer keeps the project alive between the erase and the insert, when the list no
  // longer holds it.
  list.erase(it);
  list.insert(list.begin(), active);
  core::log("CurrentProjectPositionChanged => {} => 0", oldIndex);
}

void ProjectManager::checkSaveElements() {
  auto active = activeProject();
  if (!active) return;
  auto facade = SNVLDataController::sharedInstance();
  auto clip = facade->getActiveVideoProperty();
  // Must come before the clip is handed over: the project stores a copy, so later changes to the
  // clip would not reach it.
  Project::retimeSlowMotionClip(clip);
  active->setVideoProperty(clip);
  active->setHumanMaskVideo(facade->getMaskUrl());
  active->setAIEffectListAsNSObject(facade->getAIEffectsInformation());
}

void ProjectManager::saveCurrentProject() {
  checkSaveElements();
  if (auto active = activeProject()) active->save();
}

void ProjectManager::updateRequriedElements() {
  auto facade = SNVLDataController::sharedInstance();
  std::vector<std::shared_ptr<Project>> refreshed;
  for (const auto& project : allProjets()) {
    // A project whose clip is missing or does not decode gets no new thumbnail but stays in the
    // list, in the same place.
    if (auto clip = project->getVideoProperty()) facade->updateThumbImageFor(clip);
    refreshed.push_back(project);
  }
  projects_ = std::move(refreshed);
}

bool ProjectManager::isProjectValid(const core::URL& url) {
  auto asset = media::Asset::assetWithPath(url.path());
  // A path that gives no asset and an asset with sound alone are both refused.
  return asset && !asset->tracksWithMediaType(media::MediaType::Video).empty();
}

int32_t ProjectManager::getResumableStatusForSelectedProject() {
  return SNVLDataController::sharedInstance()->getResumableStatusForSelectedProject();
}

void ProjectManager::appEnteredBackground(const core::Notification&) {
  // The facade saves before the model is set up again from the project, so edits in progress are
  // stored first. The save that follows then takes its values from the reloaded model. Without an
  // active project these steps do nothing, and only the context is saved.
  if (activeProject()) {
    auto facade = SNVLDataController::sharedInstance();
    facade->saveCurrentProject();
    facade->setResumableProperties();
  }
  checkSaveElements();
  if (auto active = activeProject()) active->save();
  wickbase::MRCoreDataContext::sharedInstance().saveContext(defaultContext());
  checkSaveElements();
}

}  // namespace sonvelle

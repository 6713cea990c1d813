#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/project.h"
#include "app/services/project_state_change_listener.h"
#include "platform/core/notification_center.h"
#include "platform/core/url.h"
#include "reelforge/model/image.h"
#include "wickbase/mr_core_object.h"

namespace sonvelle {

// What a new project starts with.
struct NewProjectInfo {
  std::string name;
  reelforge::Image thumbImage;
};

// The saved projects, newest first, and the one being edited. The list is read from the store
// once and then changed in memory beside it. Main thread only.
class ProjectManager {
public:
  // The single manager; creating it registers the background save for the application's
  // did-enter-background notification.
  static std::shared_ptr<ProjectManager> shared();
  // The "CoreDataModels" context, obtained once.
  static std::shared_ptr<wickbase::ManagedObjectContext> defaultContext();
  // Tests: forgets the manager (and its observer) and the context, so both are made again.
  static void resetForTesting();
  ~ProjectManager();

  const std::vector<std::shared_ptr<Project>>& allProjets();
  std::shared_ptr<Project> projectAtIndex(int64_t index);  // null outside the list
  std::shared_ptr<Project> createNewProject(const NewProjectInfo& info);
  void removeProjectAtIndex(int64_t index);  // outside the list: nothing
  void editProject(const std::shared_ptr<Project>& project) { setActiveProject(project); }
  void setActiveProject(const std::shared_ptr<Project>& project) { activeProject_ = project; }
  std::shared_ptr<Project> activeProject() const { return activeProject_.lock(); }
  void updateCurrentProjectPosition();  // the active project to the front, with a new date
  void saveCurrentProject();
  void checkSaveElements();
  void updateRequriedElements();                     // rebuilds every listed project's clip thumbnails
  static bool isProjectValid(const core::URL& url);  // the asset has a video track
  // YES only the first time it is asked in the installation's life (user default "FirstTime").
  static bool isFirstTimeLaunched();
  int32_t getResumableStatusForSelectedProject();
  void appEnteredBackground(const core::Notification& notification);

  void setProjectStateChangeListener(const std::shared_ptr<ProjectStateChangeListener>& listener) {
    projectStateChangeListener_ = listener;
  }
  std::shared_ptr<ProjectStateChangeListener> projectStateChangeListener() const {
    return projectStateChangeListener_.lock();
  }
  const std::vector<std::shared_ptr<Project>>& projects() { return allProjets(); }
  void setProjects(std::vector<std::shared_ptr<Project>> projects);

private:
  ProjectManager() = default;
  void removeFromList(const std::shared_ptr<Project>& project);

  bool loaded_ = false;
  std::vector<std::shared_ptr<Project>> projects_;
  std::weak_ptr<Project> activeProject_;
  std::weak_ptr<ProjectStateChangeListener> projectStateChangeListener_;
  core::NotificationCenter::Token backgroundObserver_ = 0;
};

}  // namespace sonvelle

#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/services/media.h"
#include "platform/ui/view_controller.h"

namespace sonvelle {

// What the home screen asks of the main editor on the new-project and resume roads.
class ProjectEditor {
public:
  virtual ~ProjectEditor() = default;
  virtual std::shared_ptr<ui::ViewController> controller() = 0;
  virtual void setProjectStatus(int64_t status, std::shared_ptr<Media> media) = 0;
  virtual void setNeedShowFirstOnBoard(bool show) = 0;
  virtual void startCurrentProject() = 0;
  virtual void adjustRequiredViewFrame() = 0;
  // The music screen for a project that has just started: the editor its delegate, wrapped by
  // the caller. Null while no music screen is registered.
  virtual std::shared_ptr<ui::ViewController> makeMusicScreenForNewProject() = 0;
};

class ViewController;

// The main editor, instantiated from its storyboard and laid out at once.
std::shared_ptr<ProjectEditor> makeMainEditor();
// The same, with its neighbours (analytics, picker bridge, save flow) set by setUp before its
// view loads.
std::shared_ptr<ProjectEditor> makeMainEditor(const std::function<void(ViewController&)>& setUp);

}  // namespace sonvelle

/*
 * Chooses the flow object the home screen works with and implements the recording placeholder.
 * make() asks the installed factory first and falls back to the placeholder, which writes its
 * calls into a list and draws saved projects as text lines.
 */
#include "app/shell/home_project_flow.h"

#include <algorithm>

#include "app/services/project_manager.h"
#include "platform/ui/label.h"

namespace sonvelle {

namespace {
// A function-local static is built on first use, so a factory can be set during static
// initialization too.
HomeProjectFlow::Factory& factorySlot() {
  static HomeProjectFlow::Factory factory;
  return factory;
}
}  // namespace

std::shared_ptr<HomeProjectFlow> HomeProjectFlow::make() {
  if (auto& factory = factorySlot()) return factory();
  return std::make_shared<RecordingHomeProjectFlow>();
}

// Affects later make() calls only; flows already made stay as they are.
void HomeProjectFlow::setFactory(Factory factory) { factorySlot() = std::move(factory); }

std::shared_ptr<ui::View> RecordingHomeProjectFlow::makeProjectGrid(AllProjectViewController&,
                                                                    const core::Rect& frame) {
  calls.push_back("makeProjectGrid");
  grid = std::make_shared<ui::View>(frame);
  return grid;
}

void RecordingHomeProjectFlow::reloadProjects() {
  calls.push_back("reloadProjects");
  // The call is recorded even when no grid has been made yet.
  if (!grid) return;
  // One line per project, as a stand-in for the thumbnails.
  for (auto subviews = grid->subviews(); auto& view : subviews) view->removeFromSuperview();
  const auto& projects = ProjectManager::shared()->allProjets();
  double y = 0;
  for (const auto& project : projects) {
    auto line = std::make_shared<ui::Label>(core::Rect::make(0, y, grid->bounds().size.width, 24));
    line->setText(project->name());
    line->setTextColor(ui::Color::whiteColor());
    grid->addSubview(line);
    // Lines are 24 high with a gap of 2, so they start at 0, 26, 52.
    y += 26;
  }
}

void RecordingHomeProjectFlow::reloadGrid() { calls.push_back("reloadGrid"); }

void RecordingHomeProjectFlow::embedPicker(int mediaType, bool animated) {
  // Media type 2 with animation is recorded as "embedPicker 2 animated".
  calls.push_back("embedPicker " + std::to_string(mediaType) + (animated ? " animated" : " still"));
}

// Compares whole strings, so "embedPicker" alone does not match an entry with arguments.
size_t RecordingHomeProjectFlow::count(const std::string& call) const {
  return size_t(std::count(calls.begin(), calls.end(), call));
}

}  // namespace sonvelle

/*
 * Builds a share sheet on top of the action sheet from AlertController. The first item gives the
 * title and, when a button is tapped, the URL handed to the opener; further items are only stored.
 * Each button, Cancel included, ends in one completion callback.
 */
#include "platform/ui/activity_view_controller.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/url.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace ui {

namespace {
// Turns an item into a path. A "file:" string that does not parse is kept as it stands and treated
// as a path.
std::string pathOfItem(const std::string& item) {
  if (item.rfind("file:", 0) == 0) {
    if (auto url = core::URL::fromString(item)) return url->path();
  }
  return item;
}

// The last path component becomes the title, so "/tmp/x.mov" shows "x.mov"; a path that ends in a
// slash gives an empty title.
std::string displayName(const std::vector<std::string>& items) {
  if (items.empty()) return "";
  return std::filesystem::path(pathOfItem(items.front())).filename().string();
}
}  // namespace

// The base class is initialised before the members, so the title is read from activityItems before
// the vector is moved into items_.
ActivityViewController::ActivityViewController(std::vector<std::string> activityItems,
                                               std::shared_ptr<sys::URLOpener> opener)
    : AlertController(displayName(activityItems), "", AlertControllerStyle::ActionSheet),
      items_(std::move(activityItems)),
      opener_(opener ? std::move(opener) : std::make_shared<sys::XdgURLOpener>()) {
  auto add = [this](const char* title, const char* activity, std::function<std::string()> url) {
    addAction(AlertAction::make(title, AlertActionStyle::Default, [this, activity, url](AlertAction&) {
      std::string target = url();
      finish(activity, !target.empty() && opener_->open(target));
    }));
  };
  if (!items_.empty()) {
    add("Open", kActivityOpen, [this] { return fileURL(); });
    add("Show in Folder", kActivityShowInFolder, [this] { return folderURL(); });
  }
  addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [this](AlertAction&) { finish("", false); }));
}

std::string ActivityViewController::fileURL() const {
  if (items_.empty()) return "";
  return core::URL::fileURL(pathOfItem(items_.front())).absoluteString();
}

std::string ActivityViewController::folderURL() const {
  if (items_.empty()) return "";
  auto folder = std::filesystem::path(pathOfItem(items_.front())).parent_path();
  return core::URL::fileURL(folder.string()).absoluteString();
}

void ActivityViewController::finish(const std::string& activity, bool completed) {
  if (completionWithItemsHandler) completionWithItemsHandler(activity, completed);
}

core::Rect ActivityViewController::frameForPresentation(const core::Rect& area) const {
  core::Rect sheet = AlertController::frameForPresentation(area);
  auto source = popoverSourceView.lock();
  if (Device::current().profile().idiom != UserInterfaceIdiom::Pad || !source) return sheet;
  // Beside the anchor: below it when there is room, else above, kept inside the area.
  core::Rect anchor = popoverSourceRect.value_or(source->bounds());
  core::Rect inWindow = source->convertRectToView(anchor, nullptr);
  // std::clamp needs a lower bound no greater than the upper one, so the sheet must not be wider
  // than the area.
  double x = std::clamp(inWindow.midX() - sheet.width() / 2, area.minX(), area.maxX() - sheet.width());
  double y = inWindow.maxY() + 8;
  if (y + sheet.height() > area.maxY()) y = std::max(area.minY(), inWindow.minY() - 8 - sheet.height());
  return core::Rect::make(x, y, sheet.width(), sheet.height());
}

}  // namespace ui

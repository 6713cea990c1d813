#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/url_opener.h"
#include "platform/ui/alert.h"

namespace ui {

// The share sheet for a file: a small action sheet naming the file, with "Open" (the desktop's
// handler for it) and "Show in Folder" (its folder), both through xdg-open, and "Cancel".
// Items are file URLs or plain paths; the first one is offered. On a tablet the sheet sits next
// to its anchor (popoverSourceView / popoverSourceRect), elsewhere at the bottom.
class ActivityViewController : public AlertController {
public:
  static constexpr const char* kActivityOpen = "open";
  static constexpr const char* kActivityShowInFolder = "show-in-folder";

  explicit ActivityViewController(std::vector<std::string> activityItems,
                                  std::shared_ptr<sys::URLOpener> opener = nullptr);

  const std::vector<std::string>& activityItems() const { return items_; }
  // The file URL and folder URL handed to the opener ("" when there is no item).
  std::string fileURL() const;
  std::string folderURL() const;

  std::weak_ptr<View> popoverSourceView;
  std::optional<core::Rect> popoverSourceRect;  // in popoverSourceView's coordinates

  // After the sheet closes: the activity chosen ("" for Cancel) and whether it was handed over.
  std::function<void(const std::string& activityType, bool completed)> completionWithItemsHandler;

  core::Rect frameForPresentation(const core::Rect& area) const override;

private:
  void finish(const std::string& activity, bool completed);
  std::vector<std::string> items_;
  std::shared_ptr<sys::URLOpener> opener_;
};

}  // namespace ui

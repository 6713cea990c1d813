// The track list's "Use": hand a local track over at once, or download it behind the overlay.
#include <cstdio>
#include <filesystem>

#include "app/music/content_downloader.h"
#include "app/music/list_view_controller.h"
#include "app/music/track_address.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace sonvelle {

namespace {

bool isNetworkFailure(int64_t code) { return code == -1009 || code == -1005 || code == -1004; }

// The search resumes after the inserted text, so a replacement is never scanned again. The pattern
// must not be empty, because an empty one matches everywhere and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

void ListViewController::btnUseMusicAction() {
  // With no valid row selected, or an entry that is not a non-empty string, the button does
  // nothing.
  if (selectedCellIndex < 0 || static_cast<size_t>(selectedCellIndex) >= musicStoreDataModelList.size()) return;
  const core::Value& entry = musicStoreDataModelList[static_cast<size_t>(selectedCellIndex)];
  if (!entry.isString() || entry.stringValue().empty()) return;
  // Name and address are copied out before tapRow runs, so the later steps do not depend on the
  // reference into the list.
  const std::string name = entry.stringValue();
  const std::string address = trackAddressOfRow(selectedCellIndex);
  if (isPlayerPlaying) tapRow(selectedCellIndex);
  auto relative = localRelativePath(address);
  if (relative && ContentDownloader::sharedInstance()->isFileAlreadyExistAtPath(*relative))
    return useLocalTrack(name, *localFilePath(address));
  downloadAndUse(address);
}

void ListViewController::useLocalTrack(const std::string& name, const std::string& localPath) {
  // Here the delegate hears of the choice before the list is popped; after a download the list is
  // popped first.
  if (auto d = delegate.lock()) d->selectedMusic(name, categoryName, core::URL::fileURL(localPath));
  popSelf(true);
}

void ListViewController::downloadAndUse(const std::string& address) {
  auto overlay = std::make_shared<DownloadingProgressViewController>();
  overlay->delegate = std::static_pointer_cast<ListViewController>(shared_from_this());
  // The picture is taken before the overlay joins the window, so the overlay is not part of its
  // own background.
  overlay->bgImage = screenshot();
  if (ui::Window* window = ui::Application::shared().keyWindow()) {
    overlay->view()->setFrame(window->bounds());
    // The view is added straight to the window instead of being presented, so the appearance call
    // is made by hand.
    overlay->viewWillAppear(false);
    window->addSubview(overlay->view());
  }
  // This member holds the overlay until downloadFinished moves it out. The progress callback has
  // only a weak reference, so progress that arrives after the overlay is gone is just logged.
  downloadOverlay = overlay;
  std::weak_ptr<ListViewController> weakSelf = std::static_pointer_cast<ListViewController>(shared_from_this());
  std::weak_ptr<DownloadingProgressViewController> weakOverlay = overlay;
  ContentDownloader::sharedInstance()->startDownloadContent(
      address,
      [weakOverlay](float progress) {
        std::fprintf(stderr, "Test - %f\n", progress);
        if (auto o = weakOverlay.lock()) o->setProgress(progress);
      },
      [weakSelf](const std::optional<core::URL>& location, const std::optional<core::Error>& error) {
        if (auto list = weakSelf.lock()) list->downloadFinished(location, error);
      });
}

// A location of the documents folder plus "Music/My%20Song.mp3" gives "My Song.mp3". Only %20 is
// decoded and other escapes stay as they are. A location outside that folder is still cut down to
// the text after its last slash.
std::string ListViewController::handedNameOf(const core::URL& location) const {
  std::string text = location.absoluteString();
  const std::string documents = "file://" + ContentDownloader::sharedInstance()->getDocumentDirectoryPath() + "/";
  if (text.starts_with(documents)) text.erase(0, documents.size());
  text = replaceAll(text, "%20", " ");
  size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

void ListViewController::downloadFinished(const std::optional<core::URL>& location,
                                          const std::optional<core::Error>& error) {
  // Moving the overlay into a local empties the member on every path and keeps the overlay alive
  // until its fade is started below.
  auto overlay = std::move(downloadOverlay);
  // Success needs a location and no error. If both are given, it counts as a failure and the file
  // is removed further down.
  if (location && !error) {
    std::string name = handedNameOf(*location);
    popSelf(false);
    if (auto d = delegate.lock()) d->selectedMusic(name, categoryName, *location);
    if (overlay) overlay->fadeOutView();
    return;
  }
  auto downloader = ContentDownloader::sharedInstance();
  uint64_t freeBytes = downloader->availableDeviceSpaceInBytes();
  int64_t code = error ? error->code : 0;
  // The order decides the message: a network code wins even when space is short, and free space
  // under 50 MiB comes next. With 40 MiB free, code -1009 shows the internet alert, while code 0
  // shows the storage one. With enough space, a code outside these checks brings no alert.
  if (isNetworkFailure(code))
    showAlertContentDownloadFailed(false);
  else if (static_cast<float>(freeBytes) / 1048576.0f < 50)
    showAlertContentDownloadFailed(true);
  else if (code == 28)
    showAlertContentDownloadFailed(true);
  if (location) {
    // The error_code overload does not throw for a file that is missing or cannot be removed, so
    // the overlay still fades.
    std::error_code ignored;
    std::filesystem::remove(location->path(), ignored);
  }
  if (overlay) overlay->fadeOutView();
  std::fprintf(stderr, "Test - Failed error code : %ld\n", static_cast<long>(code));
}

void ListViewController::showAlertContentDownloadFailed(bool storage) {
  auto alert = ui::AlertController::alertControllerWithTitle(
      storage ? "Not Enough Storage!" : "No Internet!",
      storage ? "You can manage your storage in Settings."
              : "There is no internet connection. Please connect to a network & try again.",
      ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Default));
  presentViewController(alert, true);
}

// Cancelling only tells the downloader; the overlay is left up, since fading it is the work of
// downloadFinished.
void ListViewController::downloadCancelPressed() { ContentDownloader::sharedInstance()->cancelDownloadContent(); }

}  // namespace sonvelle

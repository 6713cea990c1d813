// The bundle-track list: previews and "Use" of files inside the app bundle.
#include "app/music/default_list_view_controller.h"

#include <filesystem>

#include "app/music/preview_player.h"
#include "app/services/app_bundle.h"
#include "app/services/event_tracker.h"
#include "platform/core/log.h"

namespace sonvelle {

std::shared_ptr<DefaultListViewController> DefaultListViewController::initWithCategoryNo(int32_t categoryNo) {
  return std::make_shared<DefaultListViewController>(categoryNo);
}

DefaultListViewController::DefaultListViewController(int32_t categoryNo) : ListViewController(categoryNo) {
  setTitle("DefaultMusicList Screen");
}

// A name is a file of the bundle's own folder, never a path: "../x" or "a/b" finds nothing.
std::optional<core::URL> DefaultListViewController::bundleFileOf(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  const std::filesystem::path file = std::filesystem::path(AppBundle::folder()) / name;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return core::URL::fileURL(file.string());
}

void DefaultListViewController::playMusicOfIndex(int64_t row) {
  const std::string name = fileNameOfRow(row);
  EventTracker::tagEvent("MS_MUSIC_PLAYED", {{"NAME", name}});
  auto file = bundleFileOf(name);
  if (!file) {
    core::log("DefaultListViewController => no bundle track {}", name);
    tableViewMusicList->reloadData();
    return;
  }
  // The same track resumes where it stopped; another one starts anew.
  if (!player || !selectedMusicUrl || selectedMusicUrl->absoluteString() != file->absoluteString()) {
    if (player) player->pause();
    player = makePreviewPlayer(file->path());
    selectedMusicUrl = file;
  }
  playPlayer();
  timeController();
  enableUseButton();
}

void DefaultListViewController::btnUseMusicAction() {
  if (selectedCellIndex < 0 || static_cast<size_t>(selectedCellIndex) >= musicStoreDataModelList.size()) return;
  const std::string name = fileNameOfRow(selectedCellIndex);
  auto file = bundleFileOf(name);
  if (!file) return;
  tapRow(selectedCellIndex);
  pausePlayer();
  if (auto d = delegate.lock()) d->selectedMusic(name, "Basic", *file);
  popSelf(true);
}

}  // namespace sonvelle

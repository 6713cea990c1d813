#include "app/services/clip_editor_link.h"

#include <filesystem>
#include <mutex>

#include "platform/core/paths.h"

namespace sonvelle {

namespace {
std::mutex linkMutex;
std::shared_ptr<ClipEditorLink>& registeredLink() {
  static std::shared_ptr<ClipEditorLink> link;
  return link;
}
}  // namespace

std::string ClipEditorLink::getDDPathToStoreMaskVideo() {
  std::string folder = core::Paths::documents() + "/MRVideos/MaskVideos/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::shared_ptr<ClipEditorLink> ClipEditorLink::shared() {
  std::lock_guard lock(linkMutex);
  auto& link = registeredLink();
  if (!link) link = std::make_shared<ClipEditorLink>();
  return link;
}

void ClipEditorLink::setShared(std::shared_ptr<ClipEditorLink> link) {
  std::lock_guard lock(linkMutex);
  registeredLink() = std::move(link);
}

}  // namespace sonvelle

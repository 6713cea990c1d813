/*
 * Builds the mask-video folder path and holds the registered link, which falls back to an instance
 * made by the factory given at lookup.
 */
#include "app/services/clip_editor_link.h"

#include <filesystem>

#include "app/services/resettable_shared.h"
#include "platform/core/paths.h"

namespace sonvelle {

namespace {
ResettableShared<ClipEditorLink> registeredLink;
}

std::string ClipEditorLink::getDDPathToStoreMaskVideo() {
  std::string folder = core::Paths::documents() + "/MRVideos/MaskVideos/";
  // With an error code the call reports failure without throwing, so the path is returned either
  // way.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::shared_ptr<ClipEditorLink> ClipEditorLink::shared() {
  return registeredLink.get([] { return std::make_shared<ClipEditorLink>(); });
}

void ClipEditorLink::setShared(std::shared_ptr<ClipEditorLink> link) { registeredLink.set(std::move(link)); }

}  // namespace sonvelle

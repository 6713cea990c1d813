/*
 * Gives each save the same movie path, making the SNVL folder on demand, and deletes that file on
 * request; clearing asks for the path too, so it can also create the folder.
 */
#include "app/export/mrw_dd_path_manager.h"

#include <unistd.h>

#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace sonvelle {

std::string MRWDDPathManager::getDDPathForVideoSaving() {
  std::string folder = core::Paths::documents() + "/SNVL";
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directory(folder, ec);
  return folder + "/SNVLMovie.mov";
}

void MRWDDPathManager::clearSavedVideo() {
  std::string path = getDDPathForVideoSaving();
  ::unlink(path.c_str());
  core::log("{}", path);
}

}  // namespace sonvelle

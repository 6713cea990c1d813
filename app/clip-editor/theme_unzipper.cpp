/*
 * Installs an effect's folder under the resource root from its downloaded archive. A folder that
 * is already there ends the work with success; otherwise the archive is unpacked into a staging
 * folder and only the folder of the expected name is renamed into place. A failure travels back as
 * an error value, which is logged and handed to the completion on the calling thread.
 */
#include "app/clip-editor/theme_unzipper.h"

#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "app/clip-editor/ai_effect_view_model.h"
#include "app/clip-editor/dd_manager.h"
#include "platform/archive/unzipper.h"
#include "platform/core/log.h"

namespace sonvelle {

namespace fs = std::filesystem;

namespace {

core::Error unpackError(std::string message) {
  return core::Error{"archive", static_cast<int64_t>(archive::ErrorCode::CannotOpen), std::move(message)};
}

// Unpacks into a staging folder beside the effect folders and moves the effect's own folder in.
std::optional<core::Error> installFolder(const std::string& archivePath, const fs::path& root, const fs::path& folder) {
  // Staging shares the root so that the rename below need not cross file systems, and the process
  // id keeps two processes apart: "Glow" in process 42 gives ".Glow.unpacking-42".
  const fs::path staging = root / fmt::format(".{}.unpacking-{}", folder.filename().string(), ::getpid());
  std::error_code ignored;
  // Clears what an interrupted run with the same process id may have left.
  fs::remove_all(staging, ignored);
  fs::create_directories(staging, ignored);
  std::optional<core::Error> failure;
  if (auto unpacked = archive::unpack(archivePath, staging.string(), false, archive::archivePassword()); !unpacked) {
    failure = unpacked.error();
  } else if (!fs::is_directory(fs::symlink_status(staging / folder.filename()))) {
    // symlink_status does not follow links, so a symbolic link of the right name ends here too.
    failure = unpackError("the archive holds no folder " + folder.filename().string());
  } else {
    std::error_code moved;
    fs::rename(staging / folder.filename(), folder, moved);
    if (moved) failure = unpackError("cannot place " + folder.string() + ": " + moved.message());
  }
  // Runs after success as well, removing whatever else the archive held.
  fs::remove_all(staging, ignored);
  return failure;
}

}  // namespace

void ThemeUnzipper::unzip(const AIEffectViewModel& record, const Completion& completion) {
  const fs::path folder = record.resourceFolderURL().path();
  const fs::path root = DDManager::createDirectoryAtPath("AIEffectResources");
  if (DDManager::fileExists(folder.string())) {
    if (completion) completion(folder.string(), true, std::nullopt);
    return;
  }
  auto archiveURL = record.archiveURL();
  if (!archiveURL) {
    if (completion) completion("", false, unpackError("no archive for " + record.name));
    return;
  }
  const std::string archivePath = archiveURL->path();
  auto failure = installFolder(archivePath, root, folder);
  if (failure) core::log("ThemeUnzipper {} : {}", archivePath, failure->message);
  // The path is the archive's here, whereas the early success above passes the folder.
  if (completion) completion(archivePath, !failure, failure);
}

void ThemeUnzipper::unzip(const std::vector<std::shared_ptr<AIEffectViewModel>>& records,
                          const Completion& completion) {
  for (const auto& record : records)
    if (record) unzip(*record, completion);
}

}  // namespace sonvelle

/*
 * Builds, lists and deletes files below the Documents folder, and moves stored clip URLs to where
 * that folder is now. Names and relative paths pass through one helper that joins them to
 * Documents and gives nothing when the result would lie outside, and callers turn that into an
 * empty result or no action. The home and Documents paths are asked for on every call and never
 * kept, so a changed home takes effect at once. Failures come back as empty values or log lines,
 * since the file calls use error codes.
 */
#include "reelforge/model/rf_file_manager.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/uuid.h"

namespace reelforge {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> documentsPath(std::string_view relative) {
  return core::safeJoin(core::Paths::documents(), relative);
}

// Splits a path into names and drops the root and empty parts, so /a/Documents/x.mp4 gives a,
// Documents, x.mp4. A ".." is kept as a part, which leaves it for the later join to judge.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& part : fs::path(path)) {
    auto s = part.string();
    if (!s.empty() && s != "/") out.push_back(s);
  }
  return out;
}

}  // namespace

// The instance is made on the first call, and the language makes that first call thread-safe.
RFFileManager& RFFileManager::sharedInstance() {
  static RFFileManager instance;
  return instance;
}

std::string RFFileManager::getDocumentDirectoryPath() { return core::Paths::documents(); }

void RFFileManager::createFolderToDocumentDirectoryWithName(const std::string& name) {
  auto path = documentsPath(name);
  if (!path) {
    core::log("Folder Creation Error {}", "refused folder name: " + name);
    return;
  }
  std::error_code ec;
  if (fs::exists(*path, ec)) return;
  // Missing parents are made too: "Filters/a" creates both folders.
  fs::create_directories(*path, ec);
  if (ec) core::log("Folder Creation Error {}", ec.message());
}

std::string RFFileManager::getPathOfImage(const std::string& fileName, const std::string& folderName) {
  // The two names are joined before the check, so a file name that climbs is judged together with
  // its folder: "Filters" with "../../keep.txt" is refused.
  auto path = documentsPath(folderName + "/" + fileName);
  return path.value_or("");
}

int64_t RFFileManager::getNumberOfFilesIn(const std::string& folderName) {
  auto path = documentsPath(folderName);
  if (!path) return 0;
  std::error_code ec;
  int64_t n = 0;
  for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) ++n;
  // An error part of the way through gives 0, not the partial count. Sub-folders count as one
  // entry and are not entered.
  return ec ? 0 : n;
}

int64_t RFFileManager::getNumberOfFoldersIn(const std::string& folderName) { return getNumberOfFilesIn(folderName); }

void RFFileManager::clearDirectory(const std::string& folderName) {
  auto path = documentsPath(folderName);
  // A folder that is a link out of Documents is not emptied.
  if (!path || !core::isInsideResolved(core::Paths::documents(), *path, true)) return;
  std::error_code ec;
  // The entries are gathered before any is deleted, because whether a running directory iterator
  // notices removals is unspecified. A failed removal does not stop the rest.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const auto& e : entries) fs::remove_all(e, ec);
}

bool RFFileManager::isFileExistAtPath(const std::string& relativePath) {
  auto path = documentsPath(relativePath);
  std::error_code ec;
  return path && fs::exists(*path, ec);
}

std::optional<core::URL> RFFileManager::getDocumentDirectoryBaseURL() {
  std::string docs = core::Paths::documents();
  std::error_code ec;
  fs::create_directories(docs, ec);
  // The state of the folder decides, not the error code, so a folder that was already there counts
  // as success.
  if (!fs::is_directory(docs, ec)) return std::nullopt;
  return core::URL::fileURL(docs + "/");
}

// Asking for this URL also creates the folder, so the existence test and the removal below have
// that side effect too.
std::optional<core::URL> RFFileManager::getDocumentDirectoryURLForReverseVideo() {
  if (!getDocumentDirectoryBaseURL()) return std::nullopt;
  std::string folder = core::Paths::documents() + "/" + kReverseVideosFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return core::URL::fileURL(folder);
}

std::optional<core::URL> RFFileManager::getDocumentDirectoryPathForReverseVideo() {
  return getDocumentDirectoryURLForReverseVideo();
}

// Only the folder is created, no clip. The result is relative so that it stays usable when the
// container moves; it is empty for a URL that is not a file or a folder that can't be made.
std::string RFFileManager::getRelativePathForReverseVideo(const core::URL& baseFolder) {
  if (!baseFolder.isFileURL()) return "";
  std::error_code ec;
  fs::path folder = fs::path(baseFolder.path()) / kReverseVideosFolder;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return "";
  return std::string(kReverseVideosFolder) + "/Reverse_" + getRandomString() + ".mp4";
}

std::string RFFileManager::getRandomString() { return core::uuidString(); }

// Only the last component of the URL is compared, so a file of the same name in another folder
// also gives true. Anyone about to act on the URL's full path must check its location as well.
bool RFFileManager::isExistInDocumentDirectory(const std::optional<core::URL>& url) {
  if (!url) return false;
  std::string name = url->lastPathComponent();
  auto folder = getDocumentDirectoryURLForReverseVideo();
  if (name.empty() || !folder) return false;
  std::error_code ec;
  for (fs::directory_iterator it(folder->path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string() == name) return true;  // the whole name, never a part of it
  return false;
}

void RFFileManager::removeSavedVideo(const std::optional<core::URL>& url) {
  // Coming first, this keeps a clip that is already gone from logging anything.
  if (!isExistInDocumentDirectory(url)) return;
  auto folder = getDocumentDirectoryURLForReverseVideo();
  std::string path = url->path();
  // The existence test looked in the reversed-clip folder; remove only what lies there.
  if (!folder || fs::path(path).lexically_normal().parent_path() != fs::path(folder->path()).lexically_normal() ||
      !core::isInsideResolved(folder->path(), path, false)) {
    core::log("Video file remove failed - error: {}",
              "not in " + (folder ? folder->path() : std::string()) + ": " + path);
    return;
  }
  std::error_code ec;
  bool removed = fs::remove(path, ec);
  if (ec) {
    core::log("Video file remove failed - error: {}", ec.message());
    return;
  }
  // A file that vanished after the checks is no error for remove; it shows here as NO.
  core::log("Video file remove Successfully : {}, success: {}", url->absoluteString(), removed ? "YES" : "NO");
}

std::optional<core::URL> RFFileManager::getUpdateDocumentDirectoryURLForReverseURL(
    const std::optional<core::URL>& url) {
  if (!url) return std::nullopt;
  const std::string home = core::Paths::home();
  // Fallback for URLs without a reversed-clip folder: other schemes and files inside home pass
  // unchanged, files outside home give nothing.
  auto unchangedIfSafe = [&]() -> std::optional<core::URL> {
    if (url->isFileURL() && !core::isInside(home, url->path())) return std::nullopt;
    return url;
  };
  // The text search is only a quick gate; the folder itself is matched as a whole component below.
  if (url->absoluteString().find("Documents") == std::string::npos || !url->isFileURL()) return unchangedIfSafe();
  auto parts = components(url->path());
  auto it = std::find(parts.begin(), parts.end(), kReverseVideosFolder);
  if (it == parts.end()) return unchangedIfSafe();
  // Rebuilds the tail from the folder name on: /old/Documents/ReverseVideos/R.mp4 leaves
  // ReverseVideos/R.mp4, whatever the length of the old container. The joined file need not exist.
  std::string relative;
  for (; it != parts.end(); ++it) relative += (relative.empty() ? "" : "/") + *it;
  auto path = documentsPath(relative);
  if (!path) return std::nullopt;
  return core::URL::fileURL(*path);
}

std::optional<core::URL> RFFileManager::getUpdateDocumentDirectoryURLForReverseVideoAtPath(
    const std::optional<std::string>& relativePath) {
  if (!relativePath || relativePath->empty()) return std::nullopt;
  auto path = documentsPath(*relativePath);
  if (!path) return std::nullopt;
  return core::URL::fileURL(*path);
}

}  // namespace reelforge

/*
 * Finds or makes one named folder under the user's documents, library or caches folder, then
 * lists, looks up or deletes its entries. The constructor works out the path and stores it in
 * folderPathUrl, which the later calls read. Checking and creating take file system errors as
 * codes, so a failure there ends in a log line or false.
 */
#include "app/shell/folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace sonvelle {

namespace fs = std::filesystem;

namespace {
// Goes through unsigned char because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}
}  // namespace

Folder::Folder(const std::string& name, SearchDirectory directory)
    : defaultName(name.empty() ? "untitled folder" : name), searchDirectoryType(directory) {
  createFolderIfNotExist();
}

std::string Folder::getUserDirectoryPath() const {
  switch (searchDirectoryType) {
    case SearchDirectory::Library:
      return core::Paths::library();
    case SearchDirectory::Caches:
      return core::Paths::caches();
    case SearchDirectory::Documents:
      break;
  }
  return core::Paths::documents();
}

bool Folder::exist() const {
  std::error_code error;
  return fs::is_directory(folderPathUrl, error);
}

void Folder::createFolderIfNotExist() {
  std::string path = (fs::path(getUserDirectoryPath()) / defaultName).string();
  std::error_code error;
  if (fs::is_directory(path, error)) {
    core::log("createRootDirectoryIfNotExist {} already exist", path);
  } else if (fs::create_directories(path, error); error) {
    // The error code decides, since create_directories also returns false when there was nothing
    // to make.
    core::log("{} failed to create reason {}", path, error.message());
  } else {
    core::log("createRootDirectoryIfNotExist {} created", path);
  }
  // Set even after a failed creation; exist() tells whether the folder is really there.
  folderPathUrl = path;
}

std::vector<std::shared_ptr<File>> Folder::filesSearchBy(const std::string& text) const {
  std::vector<std::shared_ptr<File>> found;
  std::error_code error;
  const std::string wanted = lower(text);
  // A folder that cannot be opened gives an end iterator, so the result is empty. Subfolders are
  // listed but not entered.
  for (const auto& entry : fs::directory_iterator(folderPathUrl, error)) {
    std::string name = entry.path().filename().string();
    if (wanted.empty() || lower(name).find(wanted) != std::string::npos)
      found.push_back(File::initWithUrl(entry.path().string()));
  }
  return found;
}

// One File per name, in the given order and with duplicates kept; the disk is not checked.
std::vector<std::shared_ptr<File>> Folder::files(const std::vector<std::string>& names) const {
  std::vector<std::shared_ptr<File>> out;
  for (const auto& name : names) out.push_back(File::initWithUrl((fs::path(folderPathUrl) / name).string()));
  return out;
}

void Folder::deleteAllFiles() const {
  // The list is complete before the first deletion, so deleting does not disturb the directory
  // walk.
  for (const auto& file : filesSearchBy("")) file->deleteFile();
}

bool Folder::fileExistByName(const std::string& name) const {
  std::error_code error;
  // An empty name would resolve to the folder itself and be found.
  return !name.empty() && fs::exists(fs::path(folderPathUrl) / name, error);
}

}  // namespace sonvelle

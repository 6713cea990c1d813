#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/url.h"

namespace reelforge {

// Files under the Documents folder: named sub-folders and the folder of reversed clips. Every
// name or relative path given to it stays inside Documents; one that would leave it is refused.
class RFFileManager {
public:
  static RFFileManager& sharedInstance();

  std::string getDocumentDirectoryPath();
  void createFolderToDocumentDirectoryWithName(const std::string& name);
  std::string getPathOfImage(const std::string& fileName, const std::string& folderName);  // "" when refused
  int64_t getNumberOfFilesIn(const std::string& folderName);    // every entry; 0 when unreadable
  int64_t getNumberOfFoldersIn(const std::string& folderName);  // the same count
  void clearDirectory(const std::string& folderName);           // the entries; the folder stays
  bool isFileExistAtPath(const std::string& relativePath);
  std::optional<core::URL> getDocumentDirectoryBaseURL();  // ends with "/"
  std::optional<core::URL> getDocumentDirectoryURLForReverseVideo();
  std::optional<core::URL> getDocumentDirectoryPathForReverseVideo();
  // "ReverseVideos/Reverse_<UUID>.mp4", after creating the base folder's ReverseVideos.
  std::string getRelativePathForReverseVideo(const core::URL& baseFolder);
  std::string getRandomString();
  // Whether an entry of the reversed-clip folder has exactly the URL's file name.
  bool isExistInDocumentDirectory(const std::optional<core::URL>& url);
  // Removes the movie when it lies in the reversed-clip folder.
  void removeSavedVideo(const std::optional<core::URL>& url);
  // Re-roots a stored reversed-clip URL: the path from its "ReverseVideos" component on, under
  // the current Documents folder. Nothing for no URL, for a path that would escape Documents, or
  // for a file URL outside the home folder that names no "ReverseVideos" folder.
  std::optional<core::URL> getUpdateDocumentDirectoryURLForReverseURL(const std::optional<core::URL>& url);
  std::optional<core::URL> getUpdateDocumentDirectoryURLForReverseVideoAtPath(
      const std::optional<std::string>& relativePath);

  static constexpr const char* kReverseVideosFolder = "ReverseVideos";
};

}  // namespace reelforge

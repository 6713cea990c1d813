#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace musiclibrary {

// One song of the music folder, as read when the folder was scanned.
struct MediaItem {
  uint64_t persistentID = 0;  // stable for the same file path
  std::string path;           // the file on disk
  std::string title;          // the tag, else the file name without extension
  std::string artist;
  std::string albumTitle;
  double playbackDuration = 0;  // seconds
  // The file's URL; absent when FFmpeg cannot decode it, when it is protected or cloud-only.
  std::optional<std::string> assetURL;
  bool hasProtectedAsset = false;  // a stream carries encryption info
  bool isCloudItem = false;        // the folder's manifest says it is not on the device
};
using MediaItemPtr = std::shared_ptr<const MediaItem>;

}  // namespace musiclibrary

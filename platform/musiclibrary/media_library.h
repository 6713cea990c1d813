#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/musiclibrary/media_item.h"

namespace musiclibrary {

inline constexpr const char* kMediaLibraryErrorDomain = "MediaLibraryErrorDomain";

// The device's music library: the songs of one folder, read with FFmpeg.
// Songs are the files with an audio extension below the folder (hidden ones skipped). The
// folder may hold a manifest "library.json" {"cloudItems": ["<path below the folder>", ...]}
// naming songs that are not on the device.
class MediaLibrary {
public:
  // The folder: --music <dir> (configure), else SONVELLE_MUSIC, else the XDG music folder
  // (XDG_MUSIC_DIR of user-dirs.dirs, else ~/Music).
  static void configure(int argc, char** argv);
  static std::string folder();
  static void setFolderForTesting(std::string folder);  // empty: back to the rules above

  // Reads every song, sorted by title; an error when the folder cannot be read. Blocking:
  // call it off the main thread.
  static std::expected<std::vector<MediaItemPtr>, core::Error> scan(const std::string& folder);
  // Scans folder() on a worker and answers on the main queue.
  static void loadItems(std::function<void(std::expected<std::vector<MediaItemPtr>, core::Error>)> completion);
};

}  // namespace musiclibrary

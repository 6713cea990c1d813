#pragma once

#include <string>

#include "platform/musiclibrary/media_item.h"

namespace musiclibrary {

// Reads a song's tags and duration with FFmpeg and tries to decode its first audio frame.
// Never fails: an unreadable file gives an item without asset URL, titled by its file name.
MediaItem probeSong(const std::string& path, bool isCloudItem);

}  // namespace musiclibrary

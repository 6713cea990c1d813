#pragma once

#include <expected>
#include <string>

#include "platform/core/error.h"

namespace sonvelle {

inline constexpr const char* kTrackAddressErrorDomain = "TrackAddressErrorDomain";

// The content server's "contents/" address (content base + "contents/"): what a track's address
// loses to become its path below Documents.
std::string contentPrefix();
// The built-in base address of track files: content base + "contents/tracks" (no trailing slash).
std::string defaultTracksBaseURL();
// base "/" category "/" file, percent-encoded with the URL-fragment set (blanks and "%" escaped).
std::string trackAddress(const std::string& base, const std::string& category, const std::string& file);
// The local path rule: the address without the content prefix, every "%20" made a blank, other
// escapes kept. Refused when the address does not start with the prefix, or when the result
// would leave Documents (absolute, "..", NUL) or is empty.
std::expected<std::string, core::Error> localRelativePath(const std::string& address);
// Documents joined with localRelativePath(address).
std::expected<std::string, core::Error> localFilePath(const std::string& address);

}  // namespace sonvelle

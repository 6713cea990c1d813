#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/error.h"

namespace photos {

// The library could not take a file for lack of space on its disk.
inline constexpr int kPhotosErrorNotEnoughStorage = 9;

// Whether the saved-photos album takes the movie: FFmpeg opens it and finds a video stream
// with a duration.
bool isVideoAtPathCompatibleWithSavedPhotosAlbum(const std::string& path);

// Copies the movie into the shared library as a new asset (the file itself stays), then calls
// back on a worker thread with (path, error): no error when it was added; with an error the
// path is given back, except when the library's disk is full (empty path). The error's code is
// never -1.
void saveVideoAtPathToSavedPhotosAlbum(
    const std::string& path, std::function<void(const std::string& path, std::optional<core::Error> error)> completion);

}  // namespace photos

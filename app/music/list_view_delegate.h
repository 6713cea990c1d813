#pragma once

#include <optional>
#include <string>

#include "platform/core/url.h"

namespace sonvelle {

// What a track list tells the screen that pushed it.
class listViewDelegate {
public:
  virtual ~listViewDelegate() = default;
  // selectedMusic:ofCategory:atPath: — the file name as listed, its category, the local file.
  virtual void selectedMusic(const std::string& name, const std::string& category, const core::URL& path) = 0;
  // Whether streaming may start; nullopt when not answered (the promotion state).
  virtual std::optional<bool> isInternetConnectionAvailable() { return std::nullopt; }
};

// The download overlay's one callback: its cancel button was pressed.
class DownloadProgressDelegate {
public:
  virtual ~DownloadProgressDelegate() = default;
  virtual void downloadCancelPressed() = 0;
};

}  // namespace sonvelle

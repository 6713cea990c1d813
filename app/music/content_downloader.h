#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/error.h"
#include "platform/core/url.h"
#include "platform/net/http_client.h"
#include "platform/ui/application.h"

namespace sonvelle {

// Downloads one content file (a catalogue track) into Documents, at its path below the content
// prefix (localRelativePath). Progress and completion arrive on the main thread. A failure's
// error carries the system's code (-999 cancelled, -1009, -1005, -1004, the HTTP status, 28 no
// space, ...), so callers classify it as the track list does.
class ContentDownloader : public std::enable_shared_from_this<ContentDownloader> {
public:
  using Progress = std::function<void(float fraction)>;
  using Completion =
      std::function<void(const std::optional<core::URL>& location, const std::optional<core::Error>& error)>;
  // Free-space reader: {total, free} bytes of the file system holding the path, or an error.
  struct FileSystemSpace {
    uint64_t total = 0;
    uint64_t free = 0;
  };
  using SpaceReader = std::function<std::expected<FileSystemSpace, core::Error>(const std::string& path)>;

  static std::shared_ptr<ContentDownloader> sharedInstance();
  static void resetForTesting();

  void startDownloadContent(const std::string& address, Progress progress, Completion completion);
  void cancelDownloadContent();
  bool isFileAlreadyExistAtPath(const std::string& relativePath) const;
  std::string getDocumentDirectoryPath() const;
  core::URL getDocumentDirectoryUrl() const;
  // Free bytes of the file system holding Documents; 0 when it cannot be read.
  uint64_t availableDeviceSpaceInBytes() const;

  void keepActiveBgDownload();
  void cleanBgDownload();
  ui::BackgroundTaskIdentifier bgDownload() const { return bgDownload_; }
  void setBgDownload(ui::BackgroundTaskIdentifier id) { bgDownload_ = id; }

  // Tests: the HTTP client of the next downloads (null: the shared one) and the space reader.
  void setHTTPClient(std::shared_ptr<net::HTTPClient> client) { client_ = std::move(client); }
  void setSpaceReader(SpaceReader reader) { spaceReader_ = std::move(reader); }

  std::shared_ptr<net::HTTPClient> manager;
  std::shared_ptr<net::DownloadTask> downloadTask;

private:
  void failAsync(const core::Error& error, Completion completion);

  std::shared_ptr<net::HTTPClient> client_;
  SpaceReader spaceReader_;
  ui::BackgroundTaskIdentifier bgDownload_ = ui::BackgroundTaskInvalid;
};

// The file system attributes through statvfs.
std::expected<ContentDownloader::FileSystemSpace, core::Error> readFileSystemSpace(const std::string& path);

}  // namespace sonvelle

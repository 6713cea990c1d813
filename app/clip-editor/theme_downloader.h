#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/url.h"
#include "platform/core/value.h"
#include "platform/net/http_client.h"

namespace sonvelle {

// Fetches one effect archive into Documents/<archive file name>. A running transfer stops with
// resume data when the app goes to the background or terminates, and continues when it returns
// to the foreground. Resume data lives in the user defaults under "<address>_data".
//
// One transfer per address in the process: a downloader that is transferring (or stopped for the
// background) is found again with runningFor(), and a second start() joins its transfer.
// Callbacks run on the HTTP client's queue; callers hop to the main queue themselves.
class ThemeDownloader : public std::enable_shared_from_this<ThemeDownloader> {
public:
  using Progress = std::function<void(float fraction)>;
  using Completion = std::function<void(bool succeeded)>;

  // Observes the app's life-cycle notifications.
  static std::shared_ptr<ThemeDownloader> make(std::shared_ptr<net::HTTPClient> client = nullptr);
  // The downloader transferring `address` (or stopped with it for the background), if any.
  static std::shared_ptr<ThemeDownloader> runningFor(const std::string& address);
  ~ThemeDownloader();

  // Stores the observers, then continues from stored resume data, else starts a new transfer.
  // While a transfer of `url` runs or its observers are being told it ended, they join it instead.
  void start(const core::URL& url, Progress progress, Completion completion);
  // Joins the observers to the work on `url` as start() would; false (and nothing kept) when none
  // runs.
  bool join(const core::URL& url, Progress progress, Completion completion);
  void startDownload();
  void continueDownload(const core::Data& resumeData);
  // The three life-cycle notifications: stop a running transfer, or continue a stopped one.
  void resumeDownload();

  std::string destinationPath() const;
  void saveResumeData(const std::optional<core::Data>& data);
  std::optional<core::Data> loadResumeData() const;
  // Forgets the stored resume data and its partial file (a new record of the address).
  void clearResumeData();
  void deleteArchive() const;

  std::optional<core::URL> urlDownloading() const;
  void setUrlDownloading(const core::URL& url);
  bool isDownloading() const;
  // The transfer has ended and its observers are being told (the archive is being unpacked).
  bool isFinishing() const;
  bool shouldResumeDownload() const;
  float lastDownloadProgress() const;

private:
  explicit ThemeDownloader(std::shared_ptr<net::HTTPClient> client);
  struct Observers {
    Progress progress;
    Completion completion;
  };
  bool joinLocked(const core::URL& url, Observers& observers);
  net::DownloadCallbacks callbacks();
  void launch(std::shared_ptr<net::DownloadTask> task);
  void onProgress(double fraction);
  void onCompletion(const std::optional<net::TaskError>& error);
  std::string resumeKey() const;
  std::string lastComponent() const;

  std::shared_ptr<net::HTTPClient> sessionManager_;
  mutable std::mutex mutex_;
  std::shared_ptr<net::DownloadTask> downloadTask_;
  bool isDownloading_ = false;
  bool isFinishing_ = false;
  bool shouldResumeDownload_ = false;
  std::optional<core::URL> urlDownloading_;
  std::vector<Observers> observers_;
  std::vector<Observers> lateObservers_;  // joined while the ended transfer's observers were told
  float lastDownloadProgress_ = 0;
};

}  // namespace sonvelle

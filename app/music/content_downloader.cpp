/*
 * Fetches one track address over HTTP and stores it below Documents. startDownloadContent turns
 * the address into a request URL and a relative path, makes the folder, opens a background task
 * and hands a set of callbacks to the HTTP client. Those callbacks hop to the main queue, where
 * the background task is ended before the caller's completion runs. bgDownload_ is shared by
 * start, cancel and completion, and cleanBgDownload resets it so that ending twice does no harm.
 */
#include "app/music/content_downloader.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/music/track_address.h"
#include "platform/core/paths.h"
#include "platform/core/queue.h"
#include "platform/net/curl_http_client.h"

namespace sonvelle {

namespace fs = std::filesystem;

namespace {

// Guards gShared in both sharedInstance and resetForTesting, so two threads can't each make an
// instance.
std::mutex gSharedMutex;
std::shared_ptr<ContentDownloader> gShared;

// Encodes blanks only, so an address that already holds "%20" is not encoded twice. The search
// resumes 3 characters on, past the inserted text: in "a b c" the blank at 1 gives "a%20b c", and
// the search from 4 finds the next blank at 5.
std::string requestAddress(const std::string& address) {
  std::string text = address;
  for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 3)) text.replace(at, 1, "%20");
  return text;
}

// Keeps the domain and message but swaps in the system's code, the number callers classify by.
core::Error systemError(const net::TaskError& error) {
  return core::Error{error.error.domain, net::systemErrorCode(error), error.error.message};
}

}  // namespace

std::shared_ptr<ContentDownloader> ContentDownloader::sharedInstance() {
  std::lock_guard lock(gSharedMutex);
  if (!gShared) gShared = std::make_shared<ContentDownloader>();
  return gShared;
}

void ContentDownloader::resetForTesting() {
  std::lock_guard lock(gSharedMutex);
  // Drops only this reference; a holder of the old instance keeps it, and the next sharedInstance
  // call makes a new one.
  gShared.reset();
}

std::expected<ContentDownloader::FileSystemSpace, core::Error> readFileSystemSpace(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0)
    return std::unexpected(core::Error{"NSPOSIXErrorDomain", errno, std::strerror(errno)});
  // The casts make the products 64-bit before they can overflow. 1000 blocks of 4096 bytes give
  // 4096000. Free space counts f_bavail, the blocks open to ordinary processes, not those reserved
  // for root.
  return ContentDownloader::FileSystemSpace{static_cast<uint64_t>(info.f_blocks) * info.f_frsize,
                                            static_cast<uint64_t>(info.f_bavail) * info.f_frsize};
}

std::string ContentDownloader::getDocumentDirectoryPath() const { return core::Paths::documents(); }

core::URL ContentDownloader::getDocumentDirectoryUrl() const { return core::URL::fileURL(getDocumentDirectoryPath()); }

bool ContentDownloader::isFileAlreadyExistAtPath(const std::string& relativePath) const {
  auto path = core::safeJoin(getDocumentDirectoryPath(), relativePath);
  std::error_code ec;
  // A path that cannot be joined below Documents counts as absent, and so does one whose lookup
  // fails, since the error_code form does not throw.
  if (!path || !fs::exists(*path, ec)) return false;
  std::fprintf(stderr, "fileExist : YES\n");
  return true;
}

uint64_t ContentDownloader::availableDeviceSpaceInBytes() const {
  auto space =
      spaceReader_ ? spaceReader_(getDocumentDirectoryPath()) : readFileSystemSpace(getDocumentDirectoryPath());
  if (!space) {
    std::fprintf(stderr, "Error Obtaining System Memory Info: Domain = %s, Code = %ld\n", space.error().domain.c_str(),
                 static_cast<long>(space.error().code));
    return 0;
  }
  // Shifting right by 20 turns bytes into whole MiB: 41943040 is logged as 40.
  std::fprintf(stderr, "Memory Capacity of %llu MiB with %llu MiB Free memory available.\n",
               static_cast<unsigned long long>(space->total >> 20), static_cast<unsigned long long>(space->free >> 20));
  return space->free;
}

void ContentDownloader::keepActiveBgDownload() {
  // The handler holds the downloader weakly, so an open background task does not keep it alive.
  std::weak_ptr<ContentDownloader> weakSelf = weak_from_this();
  bgDownload_ = ui::Application::shared().beginBackgroundTask("BackGroundMusicDownload", [weakSelf] {
    if (auto self = weakSelf.lock()) self->cleanBgDownload();
  });
}

void ContentDownloader::cleanBgDownload() {
  if (bgDownload_ != ui::BackgroundTaskInvalid) ui::Application::shared().endBackgroundTask(bgDownload_);
  bgDownload_ = ui::BackgroundTaskInvalid;
}

// Reports through the main queue even for an immediate refusal, so the completion never runs
// inside the startDownloadContent call.
void ContentDownloader::failAsync(const core::Error& error, Completion completion) {
  std::fprintf(stderr, "%s\n", error.message.c_str());
  core::Queue::main().async([error, completion = std::move(completion)] {
    if (completion) completion(std::nullopt, error);
  });
}

void ContentDownloader::startDownloadContent(const std::string& address, Progress progress, Completion completion) {
  manager = client_ ? client_ : net::CurlHTTPClient::shared();
  auto url = core::URL::fromString(requestAddress(address));
  auto relative = localRelativePath(address);
  // An address outside the content prefix, or one whose path would leave Documents, is
  // refused before anything is made or written.
  if (!url) return failAsync(core::Error{kTrackAddressErrorDomain, 2, "Refused track address " + address}, completion);
  if (!relative) return failAsync(relative.error(), completion);
  std::fprintf(stderr, "Test - Only targetDDPath: %s\n", relative->c_str());
  // The join is dereferenced unchecked, which relies on localRelativePath yielding only paths that
  // stay below Documents.
  const std::string target = *core::safeJoin(getDocumentDirectoryPath(), *relative);
  const std::string folder = fs::path(target).parent_path().string();
  std::fprintf(stderr, "DIr Path : %s\n", folder.c_str());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    std::fprintf(stderr, "DIR Err:  %s\n", ec.message().c_str());
  else
    std::fprintf(stderr, "DIR Success\n");
  // Opened only after the refusals above, so a refused address leaves no background task behind.
  keepActiveBgDownload();

  net::DownloadCallbacks callbacks;
  callbacks.progress = [progress](double fraction, uint64_t, std::optional<uint64_t>) {
    core::Queue::main().async([progress, fraction] {
      if (progress) progress(static_cast<float>(fraction));
    });
  };
  callbacks.destination = [target](const net::Response&) {
    std::fprintf(stderr, "Test - Full targetDDPath: %s\n", target.c_str());
    return target;
  };
  // The downloader holds the task in downloadTask, so a strong reference in the task's callback
  // would tie the two in a cycle.
  std::weak_ptr<ContentDownloader> weakSelf = weak_from_this();
  callbacks.completion = [weakSelf, completion](const net::Response&, const std::optional<std::string>& file,
                                                const std::optional<net::TaskError>& error) {
    // We never resume, so bytes kept for a resume are removed with the failure.
    if (error && error->resumeData && !error->resumeData->partialPath.empty()) {
      std::error_code removeError;
      fs::remove(error->resumeData->partialPath, removeError);
    }
    std::optional<core::URL> location;
    if (file && !error) location = core::URL::fileURL(*file);
    std::optional<core::Error> failure;
    if (error) failure = systemError(*error);
    // The background task ends first; the caller hears the result after it.
    core::Queue::main().async([weakSelf] {
      if (auto self = weakSelf.lock()) self->cleanBgDownload();
    });
    // The completion is captured apart from the downloader, so the caller still hears the result
    // if the downloader is gone.
    core::Queue::main().async([completion, location, failure] {
      if (completion) completion(location, failure);
    });
  };
  downloadTask = manager->downloadTask(net::Request(*url), std::move(callbacks));
  downloadTask->resume();
}

void ContentDownloader::cancelDownloadContent() {
  std::fprintf(stderr, "Test - download cancelled\n");
  if (downloadTask) downloadTask->cancel();
  // Ends the background task at once. The cancelled transfer still reports through its completion,
  // whose own cleanup then finds the identifier already invalid.
  cleanBgDownload();
}

}  // namespace sonvelle

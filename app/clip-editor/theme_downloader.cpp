/*
 * Downloads one archive at a time per object, continues interrupted transfers from saved data and
 * lets several callers share one transfer. start joins a matching transfer or begins one, from
 * resume data if there is any; both ways go through launch, which records the downloader under its
 * address. Network callbacks then lead to onProgress and onCompletion, which pass the news to the
 * observers. Application notices reach resumeDownload, which stops a running transfer or continues
 * a stopped one. mutex_ guards the shared state and is released before observers are called.
 */
#include "app/clip-editor/theme_downloader.h"

#include <unistd.h>

#include <map>

#include "app/clip-editor/dd_manager.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"
#include "platform/net/curl_http_client.h"
#include "platform/ui/application.h"

namespace sonvelle {

namespace {

constexpr double kInactivityTimeoutSeconds = 60;

// Transfers by address, so that a second record of an address joins the running one.
struct Registry {
  std::mutex mutex;
  // Weak, so the registry does not keep a downloader alive; runningFor removes stale entries when
  // it meets them.
  std::map<std::string, std::weak_ptr<ThemeDownloader>> byAddress;

  static Registry& shared() {
    // Never deleted, so it stays valid until the process ends, whatever the order in which statics
    // are destroyed.
    static auto* registry = new Registry;
    return *registry;
  }
};

// Gives the log the size of the data rather than its content.
std::string describe(const std::optional<core::Data>& data) {
  if (!data) return "nil";
  return "<" + std::to_string(data->size()) + " bytes>";
}

}  // namespace

std::shared_ptr<ThemeDownloader> ThemeDownloader::make(std::shared_ptr<net::HTTPClient> client) {
  auto downloader = std::shared_ptr<ThemeDownloader>(new ThemeDownloader(std::move(client)));
  // Weak, so that being registered with the notification center does not keep the downloader
  // alive.
  std::weak_ptr<ThemeDownloader> weak = downloader;
  auto& center = core::NotificationCenter::defaultCenter();
  // All three notices share one handler: resumeDownload decides from the current state whether to
  // stop or to continue.
  for (const char* name : {ui::ApplicationDidEnterBackgroundNotification, ui::ApplicationWillTerminateNotification,
                           ui::ApplicationWillEnterForegroundNotification}) {
    center.addObserver(
        name, nullptr,
        [weak](const core::Notification&) {
          if (auto self = weak.lock()) self->resumeDownload();
        },
        downloader.get());
  }
  core::log("ThemeDownloader init");
  return downloader;
}

// A null client selects the shared one.
ThemeDownloader::ThemeDownloader(std::shared_ptr<net::HTTPClient> client)
    : sessionManager_(client ? std::move(client) : net::CurlHTTPClient::shared()) {}

ThemeDownloader::~ThemeDownloader() {
  core::log("ThemeDownloader deinit");
  // Matches the observers by the raw pointer that make passed when it registered them.
  core::NotificationCenter::defaultCenter().removeObserversFor(this);
}

std::shared_ptr<ThemeDownloader> ThemeDownloader::runningFor(const std::string& address) {
  auto& registry = Registry::shared();
  // The getters called below take the downloader's mutex_ while this lock is held. The order is
  // registry first, then downloader; taking them the other way round elsewhere could deadlock.
  std::lock_guard lock(registry.mutex);
  auto found = registry.byAddress.find(address);
  if (found == registry.byAddress.end()) return nullptr;
  auto downloader = found->second.lock();
  // A stopped transfer that is waiting to continue still counts as running. Anything else is
  // stale, and its entry is dropped.
  if (!downloader ||
      !(downloader->isDownloading() || downloader->isFinishing() || downloader->shouldResumeDownload())) {
    registry.byAddress.erase(found);
    return nullptr;
  }
  return downloader;
}

// Needs mutex_ held by the caller. The observers are moved from only when the result is true, so
// after false the caller can still use them. Those who join during the finishing phase go to a
// separate list, because onCompletion has already copied the main one.
bool ThemeDownloader::joinLocked(const core::URL& url, Observers& observers) {
  if (!urlDownloading_ || urlDownloading_->absoluteString() != url.absoluteString()) return false;
  if (isDownloading_)
    observers_.push_back(std::move(observers));
  else if (isFinishing_)
    lateObservers_.push_back(std::move(observers));
  else
    return false;
  return true;
}

bool ThemeDownloader::join(const core::URL& url, Progress progress, Completion completion) {
  Observers observers{std::move(progress), std::move(completion)};
  std::lock_guard lock(mutex_);
  return joinLocked(url, observers);
}

void ThemeDownloader::start(const core::URL& url, Progress progress, Completion completion) {
  Observers observers{std::move(progress), std::move(completion)};
  {
    std::lock_guard lock(mutex_);
    if (joinLocked(url, observers)) return;
    urlDownloading_ = url;
    // Replaces the whole list: observers of an earlier transfer are not carried over to this one.
    observers_ = {std::move(observers)};
    // A new start supersedes a transfer stopped for the background: it continues from its data.
    shouldResumeDownload_ = false;
  }
  // Runs after mutex_ is released, since loadResumeData takes it again through resumeKey and
  // urlDownloading.
  if (auto data = loadResumeData())
    continueDownload(*data);
  else
    startDownload();
}

void ThemeDownloader::startDownload() {
  core::log("ThemeDownloader download action");
  auto url = urlDownloading();
  if (!url) return;
  net::Request request(*url);
  request.inactivityTimeout = kInactivityTimeoutSeconds;
  {
    std::lock_guard lock(mutex_);
    isDownloading_ = true;
  }
  launch(sessionManager_->downloadTask(std::move(request), callbacks()));
}

void ThemeDownloader::continueDownload(const core::Data& resumeData) {
  core::log("ThemeDownloader resume action");
  auto resume = net::ResumeData::decode(resumeData);
  if (!resume) {
    // Unreadable resume data starts the transfer over.
    saveResumeData(std::nullopt);
    startDownload();
    return;
  }
  std::vector<Progress> progressObservers;
  float last = 0;
  {
    std::lock_guard lock(mutex_);
    isDownloading_ = true;
    // The last known progress is repeated to the observers before the transfer goes on, so a
    // display picks up where it stopped and need not wait for the first new report.
    last = lastDownloadProgress_;
    for (const auto& observer : observers_)
      if (observer.progress) progressObservers.push_back(observer.progress);
  }
  for (const auto& progress : progressObservers) progress(last);
  launch(sessionManager_->downloadTask(*resume, callbacks()));
}

void ThemeDownloader::launch(std::shared_ptr<net::DownloadTask> task) {
  {
    std::lock_guard lock(mutex_);
    downloadTask_ = task;
  }
  // urlDownloading takes and releases mutex_ before the registry is locked, which keeps to the
  // lock order of runningFor.
  if (auto url = urlDownloading()) {
    auto& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    registry.byAddress[url->absoluteString()] = weak_from_this();
  }
  task->setPriority(net::kTaskPriorityHigh);
  // Comes last, so that the task and the registry entry are in place before the transfer runs.
  task->resume();
}

net::DownloadCallbacks ThemeDownloader::callbacks() {
  // The transfer keeps its downloader alive until it has reported.
  auto self = shared_from_this();
  return net::DownloadCallbacks{
      .progress = [self](double fraction, uint64_t, std::optional<uint64_t>) { self->onProgress(fraction); },
      .destination = [self](const net::Response&) { return self->destinationPath(); },
      .completion = [self](const net::Response&, const std::optional<std::string>&,
                           const std::optional<net::TaskError>& error) { self->onCompletion(error); },
  };
}

void ThemeDownloader::onProgress(double fraction) {
  const auto value = static_cast<float>(fraction);
  core::log("ThemeDownloader download {} : => {}", lastComponent(), value);
  std::vector<Progress> progressObservers;
  {
    std::lock_guard lock(mutex_);
    lastDownloadProgress_ = value;
    for (const auto& observer : observers_)
      if (observer.progress) progressObservers.push_back(observer.progress);
  }
  // Called on a copy of the list without the lock, because an observer may call back into methods
  // that take mutex_.
  for (const auto& progress : progressObservers) progress(value);
}

// Ends a transfer in three steps: mark it as finishing, save or clear the resume data, then tell
// the observers. The resume data is settled first, so an observer that looks at it sees the final
// state.
void ThemeDownloader::onCompletion(const std::optional<net::TaskError>& error) {
  std::vector<Observers> observers;
  {
    std::lock_guard lock(mutex_);
    isDownloading_ = false;
    // Until every observer has been told (and has unpacked), a new start joins this transfer:
    // the archive is not fetched a second time.
    isFinishing_ = true;
    observers = observers_;
    // Observers stay only while a stopped transfer may still report again.
    if (!shouldResumeDownload_) observers_.clear();
  }
  bool succeeded = !error;
  if (error) {
    core::log("ThemeDownloader download {} : => ERROR {}", lastComponent(), error->error.message);
    // An error without resume data leaves an earlier saved entry untouched; only success clears it
    // here.
    if (error->resumeData) {
      auto data = error->resumeData->encode();
      core::log("ThemeDownloader Data {}", describe(data));
      saveResumeData(data);
    }
  } else {
    core::log("ThemeDownloader download Success {}", lastComponent());
    saveResumeData(std::nullopt);
  }
  // Repeats until nobody has joined during the last round. If B joins while A's completion runs, B
  // lands in lateObservers_ and is told in the second round with the same result.
  for (;;) {
    for (const auto& observer : observers)
      if (observer.completion) observer.completion(succeeded);
    // The test for late observers and the clearing of isFinishing_ share one lock, so nobody can
    // join between them and be forgotten.
    std::lock_guard lock(mutex_);
    if (lateObservers_.empty()) {
      isFinishing_ = false;
      break;
    }
    observers = std::move(lateObservers_);
    lateObservers_.clear();
    // Late observers of a transfer stopped for the background follow it when it continues.
    if (shouldResumeDownload_) observers_.insert(observers_.end(), observers.begin(), observers.end());
  }
}

// Acts on the state found: a running task is cancelled and its resume data saved; a transfer
// stopped that way earlier is continued; otherwise nothing happens. The flag shouldResumeDownload_
// carries the decision from one notice to the next.
void ThemeDownloader::resumeDownload() {
  std::shared_ptr<net::DownloadTask> task;
  {
    std::lock_guard lock(mutex_);
    if (isDownloading_) {
      // A task that is not in the running state is left alone, so a second notice does not cancel
      // it again.
      if (!downloadTask_ || downloadTask_->state() != net::TaskState::Running) return;
      shouldResumeDownload_ = true;
      task = downloadTask_;
    } else if (!shouldResumeDownload_) {
      return;
    }
  }
  // The task is cancelled outside the lock because saveResumeData needs mutex_ to work out its
  // key.
  if (task) {
    core::log("ThemeDownloader downloadTask suspend");
    std::weak_ptr<ThemeDownloader> weak = weak_from_this();
    task->cancelByProducingResumeData([weak](std::optional<net::ResumeData> resume) {
      auto self = weak.lock();
      if (!self) return;
      // A transfer that yields no resume data removes the saved entry, so a later start begins
      // from scratch.
      self->saveResumeData(resume ? std::optional<core::Data>(resume->encode()) : std::nullopt);
    });
    return;
  }
  auto data = loadResumeData();
  if (!data) return;
  core::log("ThemeDownloader downloadTask resume");
  {
    std::lock_guard lock(mutex_);
    shouldResumeDownload_ = false;
  }
  continueDownload(*data);
}

std::string ThemeDownloader::destinationPath() const { return DDManager::pathInDocuments(lastComponent()); }

// Each address has its own entry. The key follows urlDownloading_, so the address must be set
// before resume data is loaded, saved or cleared.
std::string ThemeDownloader::resumeKey() const {
  auto url = urlDownloading();
  return (url ? url->absoluteString() : std::string()) + "_data";
}

std::string ThemeDownloader::lastComponent() const {
  auto url = urlDownloading();
  return url ? url->lastPathComponent() : std::string();
}

void ThemeDownloader::saveResumeData(const std::optional<core::Data>& data) {
  core::log("ThemeDownloader saved data {}", describe(data));
  auto& defaults = core::UserDefaults::standard();
  if (data)
    defaults.setObject(resumeKey(), core::Value(*data));
  else
    defaults.removeObject(resumeKey());
}

std::optional<core::Data> ThemeDownloader::loadResumeData() const {
  auto value = core::UserDefaults::standard().objectForKey(resumeKey());
  // An entry of another type is treated as if there were none.
  if (!value || !value->isData()) return std::nullopt;
  return value->dataValue();
}

void ThemeDownloader::clearResumeData() {
  // discard works on the decoded data, so it has to run before the entry is removed. Data that
  // cannot be decoded is simply dropped.
  if (auto data = loadResumeData())
    if (auto resume = net::ResumeData::decode(*data)) resume->discard();
  saveResumeData(std::nullopt);
}

// The result of unlink is not checked, so an archive that does not exist is no error.
void ThemeDownloader::deleteArchive() const { ::unlink(destinationPath().c_str()); }

// Returns a copy, which the caller can go on using after the lock is released, even if another
// address is set.
std::optional<core::URL> ThemeDownloader::urlDownloading() const {
  std::lock_guard lock(mutex_);
  return urlDownloading_;
}

void ThemeDownloader::setUrlDownloading(const core::URL& url) {
  std::lock_guard lock(mutex_);
  urlDownloading_ = url;
}

bool ThemeDownloader::isDownloading() const {
  std::lock_guard lock(mutex_);
  return isDownloading_;
}

bool ThemeDownloader::isFinishing() const {
  std::lock_guard lock(mutex_);
  return isFinishing_;
}

bool ThemeDownloader::shouldResumeDownload() const {
  std::lock_guard lock(mutex_);
  return shouldResumeDownload_;
}

float ThemeDownloader::lastDownloadProgress() const {
  std::lock_guard lock(mutex_);
  return lastDownloadProgress_;
}

}  // namespace sonvelle

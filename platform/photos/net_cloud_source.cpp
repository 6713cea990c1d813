/*
 * Downloads a cloud original to a given path and blocks the caller until it is finished. Web
 * addresses go through the HTTP client; other strings are handed to the file source. The client's
 * callbacks and the waiting caller share one Transfer, whose promise carries the outcome back and
 * whose flag records that the progress function asked to stop.
 */
#include "platform/photos/net_cloud_source.h"

#include <atomic>
#include <future>
#include <mutex>

#include "platform/net/curl_http_client.h"

namespace photos {

namespace {

bool isWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// What the transfer's callbacks share with the waiting caller. The task is known only after
// downloadTask returns, so a stop asked before that is carried out then.
struct Transfer {
  std::mutex mutex;
  std::shared_ptr<net::DownloadTask> task;
  std::atomic<bool> stopped{false};
  std::promise<std::expected<void, core::Error>> finished;

  void stop() {
    // The exchange lets just the first stop go on to cancel. The flag is set before the mutex is
    // taken, and attach() reads it while holding the mutex, so a stop that races with attach() is
    // seen by at least one side.
    if (stopped.exchange(true)) return;
    std::lock_guard lock(mutex);
    if (task) task->cancel();
  }
  void attach(std::shared_ptr<net::DownloadTask> made) {
    std::lock_guard lock(mutex);
    task = std::move(made);
    if (stopped) task->cancel();
  }
};

}  // namespace

NetCloudSource::NetCloudSource(std::shared_ptr<net::HTTPClient> client) : client_(std::move(client)) {}

std::expected<void, core::Error> NetCloudSource::download(const std::string& url, const std::string& destination,
                                                          const Progress& progress) {
  if (!isWebAddress(url)) return files_.download(url, destination, progress);
  auto address = core::URL::fromString(url);
  if (!address) return std::unexpected(cloudError(kCloudErrorNetwork, "not an address: " + url));
  auto client = client_ ? client_ : net::CurlHTTPClient::shared();
  if (!client) return std::unexpected(cloudError(kCloudErrorNetwork, "no network client"));

  auto transfer = std::make_shared<Transfer>();
  net::DownloadCallbacks callbacks;
  callbacks.destination = [destination](const net::Response&) { return destination; };
  // The caller waits below, so `progress` outlives every callback.
  callbacks.progress = [transfer, &progress](double, uint64_t bytes, std::optional<uint64_t> expected) {
    // Without a progress function the transfer simply runs on. An unknown total is passed on as 0.
    if (transfer->stopped || !progress) return;
    if (!progress(static_cast<int64_t>(bytes), expected ? static_cast<int64_t>(*expected) : 0)) transfer->stop();
  };
  callbacks.completion = [transfer](const net::Response& response, const std::optional<std::string>& file,
                                    const std::optional<net::TaskError>& error) {
    // The stop flag is tested first, so a stopped transfer reports cancellation even if its file
    // arrived or the client gave its own error.
    if (transfer->stopped)
      transfer->finished.set_value(std::unexpected(cloudError(kCloudErrorCancelled, "stopped")));
    else if (error || !file)
      transfer->finished.set_value(std::unexpected(cloudError(
          kCloudErrorNetwork, error ? error->error.message : "HTTP status " + std::to_string(response.status))));
    else
      transfer->finished.set_value({});
  };
  auto done = transfer->finished.get_future();
  auto task = client->downloadTask(net::Request(*address), std::move(callbacks));
  // Without a task the code must return here, since the wait below needs the completion callback
  // to fulfil the promise.
  if (!task) return std::unexpected(cloudError(kCloudErrorNetwork, "cannot start a download of " + url));
  // Attaching comes before resume() so that a stop from an early progress call finds a task to
  // cancel.
  transfer->attach(task);
  task->resume();
  return done.get();
}

}  // namespace photos

/*
 * Builds Transfer objects for each kind of request and hands them the client's engine and callback
 * queue. The task methods return a transfer that has not been started; the caller must call
 * resume() on it. send() starts its own transfer and blocks until the completion fulfils a
 * promise. A process-wide client sits in a slot behind a mutex.
 */
#include "platform/net/curl_http_client.h"

#include <future>
#include <mutex>

#include "platform/net/curl_engine.h"
#include "platform/net/transfer.h"

namespace net {
namespace {

std::mutex sharedMutex;
std::shared_ptr<HTTPClient>& sharedSlot() {
  // Allocated once and never freed, so code that runs during process exit can still use the slot.
  static auto* slot = new std::shared_ptr<HTTPClient>;
  return *slot;
}

}  // namespace

CurlHTTPClient::CurlHTTPClient(std::shared_ptr<core::Queue> callbackQueue)
    : engine_(std::make_shared<CurlEngine>()),
      queue_(callbackQueue ? std::move(callbackQueue) : core::Queue::serial("net.callbacks")) {}

CurlHTTPClient::~CurlHTTPClient() = default;

std::shared_ptr<HTTPClient> CurlHTTPClient::shared() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  // Created on first use, and again after setSharedForTesting(nullptr) has emptied the slot.
  if (!slot) slot = std::make_shared<CurlHTTPClient>();
  return slot;
}

void CurlHTTPClient::setSharedForTesting(std::shared_ptr<HTTPClient> client) {
  std::lock_guard lock(sharedMutex);
  sharedSlot() = std::move(client);
}

std::shared_ptr<Task> CurlHTTPClient::dataTask(Request request, DataCompletion completion, ChunkHandler chunks) {
  // The kind is chosen before chunks is moved away below: with a chunk handler the body is
  // streamed, without one the transfer is plain data.
  Transfer::Options options{.kind = chunks ? Transfer::Kind::Stream : Transfer::Kind::Data};
  auto transfer = std::make_shared<Transfer>(engine_, queue_, std::move(request), options);
  transfer->setDataCallbacks(std::move(completion), std::move(chunks));
  return transfer;
}

std::shared_ptr<DownloadTask> CurlHTTPClient::downloadTask(Request request, DownloadCallbacks callbacks) {
  auto transfer = std::make_shared<Transfer>(engine_, queue_, std::move(request),
                                             Transfer::Options{.kind = Transfer::Kind::Download});
  transfer->setDownloadCallbacks(std::move(callbacks));
  return transfer;
}

std::shared_ptr<DownloadTask> CurlHTTPClient::downloadTask(const ResumeData& resume, DownloadCallbacks callbacks) {
  auto url = core::URL::fromString(resume.url);
  // The request is rebuilt from the recorded URL alone, so other settings of the first request are
  // not carried over here.
  Request request(url.value_or(core::URL::fileURL("/")));  // a broken record is refused as outside the mirror
  auto transfer = std::make_shared<Transfer>(engine_, queue_, std::move(request),
                                             Transfer::Options{.kind = Transfer::Kind::Download, .resume = resume});
  transfer->setDownloadCallbacks(std::move(callbacks));
  return transfer;
}

std::expected<std::pair<Response, std::string>, TaskError> CurlHTTPClient::send(Request request,
                                                                                double timeoutSeconds) {
  // The completion refers to this local promise, which lives on because answer.get() blocks below.
  // It must run exactly once: a second set_value would throw, and none would leave the caller
  // waiting.
  std::promise<std::expected<std::pair<Response, std::string>, TaskError>> promise;
  auto answer = promise.get_future();
  // Delivery is asked for on the worker because a send() made from a callback on the serial queue
  // would otherwise wait for its own answer. For the same reason it must not be called on the
  // worker itself.
  auto transfer = std::make_shared<Transfer>(
      engine_, queue_, std::move(request),
      Transfer::Options{.kind = Transfer::Kind::Data, .totalTimeout = timeoutSeconds, .deliverOnWorker = true});
  transfer->setDataCallbacks(
      [&promise](const Response& response, const std::string& body, const std::optional<TaskError>& error) {
        if (error)
          promise.set_value(std::unexpected(*error));
        else
          promise.set_value(std::pair{response, body});
      },
      {});
  transfer->resume();
  return answer.get();
}

}  // namespace net

#pragma once

#include <memory>

#include "platform/core/queue.h"
#include "platform/net/http_client.h"

namespace net {

class CurlEngine;

// The real client: libcurl's multi interface on one worker thread; callbacks on a serial
// queue of the client's own (in order per task).
class CurlHTTPClient : public HTTPClient {
public:
  explicit CurlHTTPClient(std::shared_ptr<core::Queue> callbackQueue = nullptr);
  ~CurlHTTPClient() override;

  // The process's client; tests may put a fake in its place.
  static std::shared_ptr<HTTPClient> shared();
  static void setSharedForTesting(std::shared_ptr<HTTPClient> client);

  std::shared_ptr<Task> dataTask(Request request, DataCompletion completion, ChunkHandler chunks = {}) override;
  std::shared_ptr<DownloadTask> downloadTask(Request request, DownloadCallbacks callbacks) override;
  std::shared_ptr<DownloadTask> downloadTask(const ResumeData& resume, DownloadCallbacks callbacks) override;
  std::expected<std::pair<Response, std::string>, TaskError> send(Request request, double timeoutSeconds) override;

private:
  std::shared_ptr<CurlEngine> engine_;
  std::shared_ptr<core::Queue> queue_;
};

}  // namespace net

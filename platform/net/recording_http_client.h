#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/queue.h"
#include "platform/net/http_client.h"

namespace net {

// The fake: records every request and answers from a table by URL; a URL without an answer
// fails as not connected. Completions run on the main queue once the task is resumed.
class RecordingHTTPClient : public HTTPClient {
public:
  struct Answer {
    int status = 200;
    std::string body;
    std::optional<TaskError> error;
  };

  void setAnswer(const std::string& url, Answer answer);
  std::vector<Request> requests() const;

  std::shared_ptr<Task> dataTask(Request request, DataCompletion completion, ChunkHandler chunks = {}) override;
  std::shared_ptr<DownloadTask> downloadTask(Request request, DownloadCallbacks callbacks) override;
  std::shared_ptr<DownloadTask> downloadTask(const ResumeData& resume, DownloadCallbacks callbacks) override;
  std::expected<std::pair<Response, std::string>, TaskError> send(Request request, double timeoutSeconds) override;

private:
  friend class RecordedTask;
  Answer answerFor(const Request& request);
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<Request> requests_;
};

}  // namespace net

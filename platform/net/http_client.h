#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/http_types.h"
#include "platform/net/net_error.h"
#include "platform/net/resume_data.h"

namespace net {

enum class TaskState { Suspended, Running, Canceling, Completed };

// Priorities are kept for the callers that set them; HTTP/1.1 transfers run side by side.
inline constexpr float kTaskPriorityHigh = 0.75f;

using DataCompletion =
    std::function<void(const Response& response, const std::string& body, const std::optional<TaskError>& error)>;
// A streamed body (event streams): each chunk as it arrives, then the completion with an
// empty body.
using ChunkHandler = std::function<void(const Response& response, std::string_view chunk)>;

struct DownloadCallbacks {
  // Fraction of the expected bytes received, resumed ones included; 0 while unknown.
  std::function<void(double fraction, uint64_t bytes, std::optional<uint64_t> expected)> progress;
  // Asked once, before any byte is written: where the finished file goes. The bytes collect in a
  // temporary file beside it, renamed over it only after a 2xx status and a complete body.
  std::function<std::string(const Response& response)> destination;
  // Exactly once: the file's path on success, else the error (with resume data when it can go on).
  std::function<void(const Response& response, const std::optional<std::string>& file,
                     const std::optional<TaskError>& error)>
      completion;
};

class Task {
public:
  virtual ~Task() = default;
  virtual void resume() = 0;  // tasks are made suspended
  virtual void cancel() = 0;
  virtual TaskState state() const = 0;
  virtual void setPriority(float priority) = 0;
  virtual const core::URL& url() const = 0;
};

class DownloadTask : public Task {
public:
  // Stops the transfer; `done` gets the resume data (none when the server takes no ranges or
  // gave no validator), then the completion reports the cancellation with the same data.
  virtual void cancelByProducingResumeData(std::function<void(std::optional<ResumeData>)> done) = 0;
};

// HTTP(S) and the local content mirror's file: URLs. Callbacks run on the client's callback
// queue, in order per task.
class HTTPClient {
public:
  virtual ~HTTPClient() = default;
  virtual std::shared_ptr<Task> dataTask(Request request, DataCompletion completion, ChunkHandler chunks = {}) = 0;
  virtual std::shared_ptr<DownloadTask> downloadTask(Request request, DownloadCallbacks callbacks) = 0;
  // Continues from resume data; a server that no longer matches its validator sends the whole
  // file again, from byte 0.
  virtual std::shared_ptr<DownloadTask> downloadTask(const ResumeData& resume, DownloadCallbacks callbacks) = 0;
  // Waits for the whole response, at most timeoutSeconds in all.
  virtual std::expected<std::pair<Response, std::string>, TaskError> send(Request request, double timeoutSeconds) = 0;
};

}  // namespace net

/*
 * Stands in for a network client by answering requests from a table and keeping a list of what was
 * asked. A task looks up its answer when resumed and hands it to a finish function later on the
 * main queue; that function, built by dataTask or downloadTask, turns the answer into the
 * callbacks a caller expects. The synchronous send uses the same lookup without a task. One mutex
 * guards both the table and the list.
 */
#include "platform/net/recording_http_client.h"

#include "platform/core/file_io.h"

namespace net {

class RecordedTask : public DownloadTask {
public:
  RecordedTask(RecordingHTTPClient& client, Request request, std::function<void(RecordingHTTPClient::Answer)> finish)
      : client_(client), request_(std::move(request)), finish_(std::move(finish)) {}

  void resume() override {
    // A second resume, or one after a cancel, does nothing, so a task is recorded at most once.
    if (state_ != TaskState::Suspended) return;
    state_ = TaskState::Running;
    // The answer is fixed here, not at delivery: a setAnswer call made in between does not affect
    // this task.
    auto answer = client_.answerFor(request_);
    // The block holds a strong reference, so the task survives until delivery even if the caller
    // drops it.
    core::Queue::main().async([this, self = holder_.lock(), answer] {
      // A cancel in the meantime has already called finish_, which must not run twice.
      if (state_ == TaskState::Completed) return;
      state_ = TaskState::Completed;
      finish_(answer);
    });
  }
  void cancel() override {
    if (state_ == TaskState::Completed) return;
    // Set before finish_ runs, so a callback that cancels again returns at once. Unlike an answer,
    // the cancellation is reported inside this call, on the caller's thread.
    state_ = TaskState::Completed;
    finish_({0, "", makeTaskError(ErrorKind::Cancelled, "cancelled")});
  }
  void cancelByProducingResumeData(std::function<void(std::optional<ResumeData>)> done) override {
    cancel();
    if (done) done(std::nullopt);
  }
  TaskState state() const override { return state_; }
  void setPriority(float) override {}
  const core::URL& url() const override { return request_.url; }
  std::weak_ptr<RecordedTask> holder_;

private:
  RecordingHTTPClient& client_;
  Request request_;
  std::function<void(RecordingHTTPClient::Answer)> finish_;
  TaskState state_ = TaskState::Suspended;
};

namespace {

std::shared_ptr<RecordedTask> makeTask(RecordingHTTPClient& client, Request request,
                                       std::function<void(RecordingHTTPClient::Answer)> finish) {
  auto task = std::make_shared<RecordedTask>(client, std::move(request), std::move(finish));
  // A weak link to itself, since a strong one would keep the task alive forever.
  task->holder_ = task;
  return task;
}

}  // namespace

void RecordingHTTPClient::setAnswer(const std::string& url, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[url] = std::move(answer);
}

std::vector<Request> RecordingHTTPClient::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

RecordingHTTPClient::Answer RecordingHTTPClient::answerFor(const Request& request) {
  std::lock_guard lock(mutex_);
  // Recorded before the lookup, so requests without an answer show up in requests() too. Answers
  // are copied out and stay in the table for repeated requests.
  requests_.push_back(request);
  auto it = answers_.find(request.url.absoluteString());
  if (it != answers_.end()) return it->second;
  return {0, "", makeTaskError(ErrorKind::NotConnected, "no answer recorded for " + request.url.absoluteString())};
}

std::shared_ptr<Task> RecordingHTTPClient::dataTask(Request request, DataCompletion completion, ChunkHandler chunks) {
  core::URL url = request.url;
  return makeTask(*this, std::move(request), [url, completion, chunks](Answer answer) {
    Response response(url);
    response.status = answer.status;
    // With a chunk handler the whole body arrives as one chunk and the completion gets an empty
    // body, so no bytes are handed over twice.
    if (chunks && !answer.error) chunks(response, answer.body);
    if (completion) completion(response, chunks ? std::string() : answer.body, answer.error);
  });
}

std::shared_ptr<DownloadTask> RecordingHTTPClient::downloadTask(Request request, DownloadCallbacks callbacks) {
  core::URL url = request.url;
  return makeTask(*this, std::move(request), [url, callbacks](Answer answer) {
    Response response(url);
    response.status = answer.status;
    // For downloads a status outside 200 to 299 is an error: a recorded 404 skips the destination
    // and progress callbacks and writes no file. Data tasks pass the status on without an error.
    if (!answer.error && (answer.status < 200 || answer.status > 299))
      answer.error = makeTaskError(ErrorKind::HTTPStatus, "HTTP status", answer.status);
    std::optional<std::string> file;
    if (!answer.error) {
      std::string destination = callbacks.destination ? callbacks.destination(response) : "";
      if (!destination.empty() && core::writeFileAtomically(destination, answer.body)) file = destination;
      if (callbacks.progress) callbacks.progress(1.0, answer.body.size(), answer.body.size());
    }
    if (callbacks.completion) callbacks.completion(response, file, answer.error);
  });
}

std::shared_ptr<DownloadTask> RecordingHTTPClient::downloadTask(const ResumeData& resume, DownloadCallbacks callbacks) {
  // The stored position is not used; the download is a plain new request for the same URL and gets
  // the full recorded body.
  return downloadTask(Request(core::URL::fromString(resume.url).value_or(core::URL::fileURL("/"))),
                      std::move(callbacks));
}

// Answers at once on the calling thread and ignores the timeout. A status such as 500 is returned
// as a response, not as an error.
std::expected<std::pair<Response, std::string>, TaskError> RecordingHTTPClient::send(Request request, double) {
  Response response(request.url);
  Answer answer = answerFor(request);
  if (answer.error) return std::unexpected(*answer.error);
  response.status = answer.status;
  return std::pair{response, answer.body};
}

}  // namespace net

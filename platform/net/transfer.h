#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "platform/core/queue.h"
#include "platform/net/http_client.h"

namespace net {

class CurlEngine;

// One request, data or download, on the engine's worker thread. Its callbacks are handed to
// the client's callback queue (or run on the worker for a blocking request).
class Transfer : public DownloadTask, public std::enable_shared_from_this<Transfer> {
public:
  enum class Kind { Data, Stream, Download };

  struct Options {
    Kind kind = Kind::Data;
    double totalTimeout = 0;  // blocking requests only
    bool deliverOnWorker = false;
    std::optional<ResumeData> resume;
  };

  Transfer(std::weak_ptr<CurlEngine> engine, std::shared_ptr<core::Queue> callbackQueue, Request request,
           Options options);
  ~Transfer() override;

  void setDataCallbacks(DataCompletion completion, ChunkHandler chunks);
  void setDownloadCallbacks(DownloadCallbacks callbacks);

  // Task
  void resume() override;
  void cancel() override;
  TaskState state() const override { return state_.load(); }
  void setPriority(float priority) override { priority_ = priority; }
  const core::URL& url() const override { return request_.url; }
  void cancelByProducingResumeData(std::function<void(std::optional<ResumeData>)> done) override;

  // Worker thread.
  CURL* begin();                 // nullptr: failed before starting (and reported)
  bool complete(CURLcode code);  // true: start again (the server refused the range)
  bool cancelRequested() const { return cancelRequested_.load(); }
  bool shouldStop();  // cancelled, or silent for longer than the inactivity time-out
  void requestCancel(bool produceResumeData);

  // libcurl callbacks.
  size_t onHeaderLine(std::string_view line);
  size_t onBody(const char* bytes, size_t size);

private:
  std::optional<TaskError> checkAddress();
  bool prepareDestination();
  void configureHandle();
  void headersDone();
  void applyRangeAnswer();
  std::optional<TaskError> transportError(CURLcode code) const;
  bool canResume() const;
  std::optional<ResumeData> makeResumeData() const;
  void finishDownload(std::optional<TaskError> error);
  void releaseCallbacks();
  void finishData(std::optional<TaskError> error);
  void reportProgress(bool force);
  void deliver(std::function<void()> block);
  void restartFromZero();
  void stop(bool produceResumeData);

  std::weak_ptr<CurlEngine> engine_;
  std::shared_ptr<core::Queue> queue_;
  Request request_;
  Options options_;
  DataCompletion dataCompletion_;
  ChunkHandler chunks_;
  DownloadCallbacks download_;
  std::mutex callbackMutex_;  // resumeDataDone_ is set by the caller and read by the worker
  std::function<void(std::optional<ResumeData>)> resumeDataDone_;

  std::atomic<TaskState> state_{TaskState::Suspended};
  std::atomic<bool> cancelRequested_{false};
  std::atomic<bool> produceResumeData_{false};
  std::atomic<bool> finished_{false};
  float priority_ = 0.5f;

  // Worker thread only. Network silence is measured in real time: it is the peer's, not the
  // program's clock.
  std::chrono::steady_clock::time_point lastActivity_;
  std::chrono::duration<double> inactivity_{60};
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  std::string localPath_;  // a mirror file: URL's real path
  Response response_;
  bool headersComplete_ = false;
  bool restart_ = false;
  bool bodyToFile_ = true;
  std::string body_;
  std::optional<TaskError> writeError_;
  std::string destination_;
  std::string partialPath_;
  int fd_ = -1;
  uint64_t offset_ = 0;    // bytes already on disk when this attempt began
  uint64_t received_ = 0;  // bytes of this attempt
  uint64_t lastReported_ = 0;
  bool acceptsRanges_ = false;
  std::string etag_;
  std::string lastModified_;
};

}  // namespace net

#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef void CURL;
typedef void CURLM;

namespace net {

class Transfer;

// One worker thread driving a libcurl multi handle: it starts transfers, notices cancels and
// hands finished transfers their result.
class CurlEngine {
public:
  CurlEngine();
  ~CurlEngine();  // cancels what is still running
  CurlEngine(const CurlEngine&) = delete;
  CurlEngine& operator=(const CurlEngine&) = delete;

  void add(std::shared_ptr<Transfer> transfer);
  void wake();  // a transfer was cancelled
  bool onWorker() const;

private:
  void run();
  void startPending();
  void dropCancelled();
  void collectFinished();
  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Transfer>> pending_;
  bool stopping_ = false;
  std::map<CURL*, std::shared_ptr<Transfer>> active_;  // worker thread only
  std::thread worker_;
};

}  // namespace net

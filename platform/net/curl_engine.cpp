/*
 * Runs libcurl transfers on one worker thread while other threads only queue work, set the stop
 * flag or wake it. A transfer goes from pending_ to active_ once begin() gives it a handle, and
 * leaves when it finishes, is cancelled or the engine stops. The mutex guards pending_ and
 * stopping_; active_ needs no lock because only the worker touches it.
 */
#include "platform/net/curl_engine.h"

#include <curl/curl.h>

#include "platform/net/transfer.h"

namespace net {

CurlEngine::CurlEngine() {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  worker_ = std::thread([this] { run(); });
}

CurlEngine::~CurlEngine() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // The flag is set before the wakeup, so the worker sees it at the top of its loop; the multi
  // handle may be freed only after the join.
  curl_multi_wakeup(multi_);
  worker_.join();
  curl_multi_cleanup(multi_);
}

void CurlEngine::add(std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(multi_);
}

void CurlEngine::wake() { curl_multi_wakeup(multi_); }

bool CurlEngine::onWorker() const { return std::this_thread::get_id() == worker_.get_id(); }

void CurlEngine::startPending() {
  std::vector<std::shared_ptr<Transfer>> starting;
  {
    std::lock_guard lock(mutex_);
    // Swapping the list out lets begin() run without the lock, so add() can be called meanwhile.
    starting.swap(pending_);
  }
  for (auto& transfer : starting) {
    CURL* easy = transfer->begin();
    if (!easy) continue;  // it failed before starting and has reported so
    curl_multi_add_handle(multi_, easy);
    active_[easy] = std::move(transfer);
  }
}

void CurlEngine::dropCancelled() {
  for (auto it = active_.begin(); it != active_.end();) {
    if (!it->second->cancelRequested()) {
      ++it;
      continue;
    }
    curl_multi_remove_handle(multi_, it->first);
    it->second->complete(CURLE_ABORTED_BY_CALLBACK);
    it = active_.erase(it);
  }
}

void CurlEngine::collectFinished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Copied first, because removing the handle invalidates the message.
    CURLcode result = message->data.result;
    curl_multi_remove_handle(multi_, easy);
    auto it = active_.find(easy);
    if (it == active_.end()) continue;
    auto transfer = std::move(it->second);
    active_.erase(it);
    // A transfer that wants another try goes back through pending_ and gets a fresh begin().
    if (transfer->complete(result)) {  // asked to start again (a range the server refused)
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(transfer));
    }
  }
}

void CurlEngine::run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    startPending();
    dropCancelled();
    int running = 0;
    curl_multi_perform(multi_, &running);
    collectFinished();
    {
      std::lock_guard lock(mutex_);
      // Work queued during this round, retries included, starts at once instead of waiting up to
      // 200 ms in the poll.
      if (!pending_.empty()) continue;
    }
    curl_multi_poll(multi_, nullptr, 0, 200, nullptr);
  }
  for (auto& [easy, transfer] : active_) {
    curl_multi_remove_handle(multi_, easy);
    transfer->requestCancel(false);
    transfer->complete(CURLE_ABORTED_BY_CALLBACK);
  }
  active_.clear();
  std::vector<std::shared_ptr<Transfer>> never;
  {
    std::lock_guard lock(mutex_);
    never.swap(pending_);
  }
  for (auto& transfer : never) {
    transfer->requestCancel(false);
    transfer->complete(CURLE_ABORTED_BY_CALLBACK);
  }
}

}  // namespace net

/*
 * Splits one job into bands: run publishes it under the mutex as a new generation, does band 0 on
 * the calling thread and waits until the workers have counted remaining_ down to zero.
 */
#include "platform/media/row_band_pool.h"

#include <algorithm>

namespace media {

RowBandPool::RowBandPool(int workers) {
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this, band = i + 1] { loop(band); });
}

RowBandPool::~RowBandPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void RowBandPool::run(int bands, const std::function<void(int)>& work) {
  bands = std::clamp(bands, 1, maxBands());
  {
    std::lock_guard lock(mutex_);
    work_ = &work;
    bands_ = bands;
    remaining_ = bands - 1;
    ++generation_;
  }
  if (bands > 1) wake_.notify_all();
  work(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return remaining_ == 0; });
  work_ = nullptr;
}

void RowBandPool::loop(int band) {
  unsigned seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    // A worker without a band skips this generation uncounted, since remaining_ covers only bands
    // 1 to bands - 1; it may sleep through one without harm.
    if (band >= bands_) continue;
    const auto* work = work_;
    lock.unlock();
    (*work)(band);
    lock.lock();
    if (--remaining_ == 0) done_.notify_one();
  }
}

}  // namespace media

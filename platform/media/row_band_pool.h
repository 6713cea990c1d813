#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

// A few threads, started once, that share per-frame work split into row bands: the caller
// runs band 0 itself while the workers take the others, so a frame costs two wake-ups, not
// thread starts.
class RowBandPool {
public:
  explicit RowBandPool(int workers);
  ~RowBandPool();
  RowBandPool(const RowBandPool&) = delete;
  RowBandPool& operator=(const RowBandPool&) = delete;

  int maxBands() const { return static_cast<int>(threads_.size()) + 1; }
  // Calls work(band) for every band in [0, bands) (at most maxBands()); returns once all ran.
  void run(int bands, const std::function<void(int band)>& work);

private:
  void loop(int band);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* work_ = nullptr;
  int bands_ = 0;
  int remaining_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false;
};

}  // namespace media

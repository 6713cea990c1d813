/*
 * Synthesises a sine whose length follows the clock: start notes the time, read hands out the
 * frames due since then minus those delivered, and stop freezes the amount due. Readers block
 * while nothing is due and get 0 once a stopped device is drained.
 */
#include "platform/media/tone_capture_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/core/clock.h"
#include "platform/media/asset.h"

namespace media {

bool ToneCaptureDevice::start(int sampleRate, int channels, core::Error* error) {
  if (sampleRate <= 0 || channels <= 0) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "invalid capture format");
    return false;
  }
  std::lock_guard lock(mutex_);
  sampleRate_ = sampleRate;
  channels_ = channels;
  startedAt_ = core::Clock::current().now();
  stoppedAt_ = -1;
  delivered_ = 0;
  running_ = true;
  return true;
}

int64_t ToneCaptureDevice::framesDueLocked(double now) const {
  const double until = stoppedAt_ >= 0 ? stoppedAt_ : now;
  // The small term absorbs rounding in the clock: an elapsed time a hair under 3 s at 44100 Hz
  // still gives 132300 frames, not 132299.
  return static_cast<int64_t>(std::floor((until - startedAt_) * sampleRate_ + 1e-6));
}

int ToneCaptureDevice::read(float* interleaved, int frames, core::Error*) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (sampleRate_ == 0) return 0;
    const int64_t available = framesDueLocked(core::Clock::current().now()) - delivered_;
    if (available > 0) {
      const int n = static_cast<int>(std::min<int64_t>(available, frames));
      const double step = 2.0 * std::numbers::pi * kFrequency / sampleRate_;
      // The phase comes from the running total, so blocks join without a jump however the reads
      // are sized.
      for (int i = 0; i < n; ++i) {
        const auto value = static_cast<float>(amplitude_ * std::sin(step * static_cast<double>(delivered_ + i)));
        std::fill_n(interleaved + static_cast<size_t>(i) * channels_, channels_, value);
      }
      delivered_ += n;
      return n;
    }
    if (!running_) return 0;
    // The clock may be virtual and moved by another thread: look again shortly.
    cv_.wait_for(lock, std::chrono::milliseconds(2));
  }
}

void ToneCaptureDevice::stop() {
  std::lock_guard lock(mutex_);
  // A second stop keeps the first stop time, so the amount due does not grow.
  if (running_) stoppedAt_ = core::Clock::current().now();
  running_ = false;
  cv_.notify_all();
}

int64_t ToneCaptureDevice::framesDelivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

}  // namespace media

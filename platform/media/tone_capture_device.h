#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/media/audio_recorder.h"

namespace media {

// A microphone that hears a 440 Hz sine of a known amplitude, handed out at the pace of
// core::Clock: after t seconds of clock time, t seconds of sound have been read (on the virtual
// clock too, so a test that advances 3 s records 3 s). Stopping delivers what was due by then.
class ToneCaptureDevice : public AudioCaptureDevice {
public:
  static constexpr double kFrequency = 440.0;
  explicit ToneCaptureDevice(float amplitude = 0.25f) : amplitude_(amplitude) {}

  bool start(int sampleRate, int channels, core::Error* error) override;
  int read(float* interleaved, int frames, core::Error* error) override;
  void stop() override;

  float amplitude() const { return amplitude_; }
  int64_t framesDelivered() const;

private:
  int64_t framesDueLocked(double now) const;
  const float amplitude_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool running_ = false;
  double startedAt_ = 0;
  double stoppedAt_ = -1;  // clock time of stop(), -1 while running
  int sampleRate_ = 0;
  int channels_ = 0;
  int64_t delivered_ = 0;
};

}  // namespace media

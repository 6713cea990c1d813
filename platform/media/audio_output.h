#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/error.h"

namespace media {

// Where played sound goes. The output pulls interleaved float frames from its render callback on
// a thread of its own; the volume scales what the callback gives.
class AudioOutput {
public:
  using RenderCallback = std::function<void(float* interleaved, int frames)>;
  virtual ~AudioOutput() = default;
  virtual bool start(int sampleRate, int channels, RenderCallback render, core::Error* error = nullptr) = 0;
  virtual void stop() = 0;  // once it returns, the callback neither runs nor will run
  virtual bool isRunning() const = 0;
  float volume() const { return volume_.load(); }
  void setVolume(float volume) { volume_.store(volume < 0 ? 0 : volume); }

protected:
  std::atomic<float> volume_{1.0f};
};

// The system's sound output (SDL2 audio). Without an audio device it becomes a null sink: it
// starts, and the sound is discarded.
std::shared_ptr<AudioOutput> makeSystemAudioOutput();

// A sink that pulls only when told to (headless runs and tests); it keeps what it played.
class NullAudioOutput : public AudioOutput {
public:
  bool start(int sampleRate, int channels, RenderCallback render, core::Error* error = nullptr) override;
  void stop() override;
  bool isRunning() const override;
  // Pulls `frames` frames as a device would; returns how many it got (0 when stopped). The
  // callback runs under the sink's lock: it must not call back into the sink.
  int pull(int frames);
  int64_t framesPlayed() const;
  float lastPeak() const;                  // the largest magnitude in the last pull, after volume
  std::vector<float> lastSamples() const;  // the last pull, interleaved, after volume
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

private:
  mutable std::mutex mutex_;
  RenderCallback render_;
  bool running_ = false;
  int sampleRate_ = 0;
  int channels_ = 0;
  int64_t played_ = 0;
  float lastPeak_ = 0;
  std::vector<float> buffer_;
};

}  // namespace media

/*
 * Plays sound pulled from a render callback, through an SDL device when one opens and otherwise
 * into a NullAudioOutput that discards it. SDL calls the device callback on its own thread, while
 * the null sink renders only inside pull. Both paths clear the buffer, let the callback fill it,
 * scale it by the volume and clamp it to -1..1. The null sink guards its state with a mutex; the
 * SDL output instead changes its callback only while no device is open.
 */
#include "platform/media/audio_output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/media/asset.h"

namespace media {

namespace {

class SDLAudioOutput : public AudioOutput {
public:
  ~SDLAudioOutput() override { stop(); }

  bool start(int sampleRate, int channels, RenderCallback render, core::Error* error) override {
    // Closes any earlier device first, so render_ is never replaced under a running callback. This
    // comes before the argument check, so a rejected call also ends what was playing.
    stop();
    if (sampleRate <= 0 || channels <= 0 || !render) {
      if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "invalid audio output format");
      return false;
    }
    render_ = std::move(render);
    // The driver is started once and kept for the process (the subsystem counts its users):
    // tearing it down joins SDL's device watcher, up to 100 ms on the calling thread (usually
    // the main one), and starting it again probes every device.
    [[maybe_unused]] static const bool driverKept = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Takes a second reference, which stop gives back; the one taken above is not returned, so the
    // driver outlives this object.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystem_ = true;
      SDL_AudioSpec want{};
      want.freq = sampleRate;
      want.format = AUDIO_F32SYS;
      want.channels = static_cast<Uint8>(channels);
      want.samples = 1024;
      want.callback = &SDLAudioOutput::callback;
      want.userdata = this;
      SDL_AudioSpec have{};
      // Passing 0 for the allowed changes makes SDL convert to the device's own format, so the
      // callback always sees the rate, channels and float samples asked for.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ != 0) {
        // SDL opens devices paused. The channel count must be in place before the next line
        // unpauses, because the callback divides by it.
        channels_ = channels;
        SDL_PauseAudioDevice(device_, 0);
        return true;
      }
    }
    // Headless: no device. Playback goes on without sound.
    core::log("AudioOutput => no audio device ({}); sound is discarded", SDL_GetError());
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    null_ = std::make_unique<NullAudioOutput>();
    return null_->start(sampleRate, channels, render_, error);
  }

  void stop() override {
    if (device_ != 0) {
      // Must come before render_ is cleared below, as the callback calls render_ without a lock.
      SDL_CloseAudioDevice(device_);  // waits for a running callback
      device_ = 0;
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    if (null_) null_->stop();
    null_.reset();
    render_ = nullptr;
  }

  bool isRunning() const override { return device_ != 0 || (null_ && null_->isRunning()); }

private:
  static void callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SDLAudioOutput*>(userdata);
    auto* out = reinterpret_cast<float*>(stream);
    // The length is in bytes: 8192 bytes are 2048 floats, or 1024 stereo frames.
    const int samples = len / static_cast<int>(sizeof(float));
    std::fill(out, out + samples, 0.0f);
    self->render_(out, samples / self->channels_);
    // Read once, so a volume change from another thread takes effect at the next block, not in the
    // middle of one.
    const float v = self->volume();
    for (int i = 0; i < samples; ++i) out[i] = std::clamp(out[i] * v, -1.0f, 1.0f);
  }

  RenderCallback render_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  int channels_ = 2;
  std::unique_ptr<NullAudioOutput> null_;
};

}  // namespace

std::shared_ptr<AudioOutput> makeSystemAudioOutput() { return std::make_shared<SDLAudioOutput>(); }

bool NullAudioOutput::start(int sampleRate, int channels, RenderCallback render, core::Error* error) {
  std::lock_guard lock(mutex_);
  // A rejected start returns before changing anything, so a sink that was already running goes on
  // with its old callback.
  if (sampleRate <= 0 || channels <= 0 || !render) {
    if (error) *error = makeMediaError(kMediaErrorInvalidArgument, "invalid audio output format");
    return false;
  }
  render_ = std::move(render);
  sampleRate_ = sampleRate;
  channels_ = channels;
  running_ = true;
  return true;
}

void NullAudioOutput::stop() {
  // Waits for a pull in progress, which holds the same lock while it renders.
  std::lock_guard lock(mutex_);
  running_ = false;
  render_ = nullptr;
}

bool NullAudioOutput::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int NullAudioOutput::pull(int frames) {
  std::lock_guard lock(mutex_);
  // Returning here leaves the last samples and peak as they were, so they can still be read after
  // a stop.
  if (!running_ || frames <= 0) return 0;
  buffer_.assign(static_cast<size_t>(frames) * channels_, 0.0f);
  render_(buffer_.data(), frames);
  const float v = volume();
  float peak = 0;
  for (float& s : buffer_) {
    s = std::clamp(s * v, -1.0f, 1.0f);
    peak = std::max(peak, std::abs(s));
  }
  lastPeak_ = peak;
  // Counts across restarts; neither start nor stop resets it.
  played_ += frames;
  return frames;
}

int64_t NullAudioOutput::framesPlayed() const {
  std::lock_guard lock(mutex_);
  return played_;
}

std::vector<float> NullAudioOutput::lastSamples() const {
  std::lock_guard lock(mutex_);
  return buffer_;
}

float NullAudioOutput::lastPeak() const {
  std::lock_guard lock(mutex_);
  return lastPeak_;
}

}  // namespace media

#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/error.h"

namespace media {

class AudioRecorder;
class MovieEncoder;

// The recorder's settings: the three keys the app sets.
struct AudioRecorderSettings {
  std::string formatID = "aac ";  // MPEG-4 AAC, the only format written
  double sampleRate = 44100.0;
  int numberOfChannels = 2;
};

class AudioRecorderDelegate {
public:
  virtual ~AudioRecorderDelegate() = default;
  // On the main queue, once per recording that was started, after stop().
  virtual void audioRecorderDidFinishRecording(AudioRecorder& recorder, bool successfully) {
    (void)recorder, (void)successfully;
  }
  virtual void audioRecorderEncodeErrorDidOccur(AudioRecorder& recorder, const core::Error& error) {
    (void)recorder, (void)error;
  }
};

// A microphone: where a recorder takes its sound from.
class AudioCaptureDevice {
public:
  virtual ~AudioCaptureDevice() = default;
  virtual bool start(int sampleRate, int channels, core::Error* error) = 0;
  // Interleaved float frames; waits until some are there. 0 once stopped, -1 (and the error) on
  // a device failure.
  virtual int read(float* interleaved, int frames, core::Error* error) = 0;
  virtual void stop() = 0;  // a waiting read returns 0
};

// The system's default capture device (PulseAudio, else ALSA "default", through libavdevice).
std::shared_ptr<AudioCaptureDevice> makeSystemCaptureDevice();

// A capture device for tests: read() hands out the samples pushed, in order, and waits for more.
class FakeCaptureDevice : public AudioCaptureDevice {
public:
  bool start(int sampleRate, int channels, core::Error* error) override;
  int read(float* interleaved, int frames, core::Error* error) override;
  void stop() override;

  void push(const std::vector<float>& interleaved);
  void failWith(core::Error error);  // the next read fails
  void waitUntilConsumed();          // every pushed sample has been read and handled by the reader
  void setStartError(std::optional<core::Error> error) { startError_ = std::move(error); }
  int startCount() const { return startCount_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<float> samples_;
  std::optional<core::Error> failure_;
  std::optional<core::Error> startError_;
  bool running_ = false;
  bool readerWaiting_ = false;
  int startCount_ = 0;
  int sampleRate_ = 0;
  int channels_ = 0;
};

// Records the capture device into an MPEG-4 AAC file (.m4a) on a thread of its own.
class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
  // Null (and the error) for an empty path or settings it cannot write.
  static std::shared_ptr<AudioRecorder> initWithURL(const std::string& url, const AudioRecorderSettings& settings,
                                                    core::Error* error = nullptr);
  // Where new recorders take their sound from; the system device unless replaced (tests).
  static void setCaptureDeviceFactory(std::function<std::shared_ptr<AudioCaptureDevice>()> factory);
  ~AudioRecorder();

  const std::string& url() const { return path_; }
  const AudioRecorderSettings& settings() const { return settings_; }
  void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate);
  bool isMeteringEnabled() const { return metering_.load(); }
  void setMeteringEnabled(bool enabled) { metering_ = enabled; }

  bool prepareToRecord();  // creates the file (an existing one is replaced)
  bool record();           // starts or resumes; false when the device or the file cannot start
  void stop();             // closes the file; the delegate hears of it on the main queue
  bool isRecording() const { return recording_.load(); }
  double currentTime() const;  // seconds recorded so far; 0 when not recording
  bool deleteRecording();      // only when not recording

  void updateMeters();
  float averagePowerForChannel(int channel) const;  // dB full scale, -160 for silence
  float peakPowerForChannel(int channel) const;

private:
  AudioRecorder() = default;
  void captureLoop();
  std::string path_;
  AudioRecorderSettings settings_;
  std::weak_ptr<AudioRecorderDelegate> delegate_;
  std::atomic<bool> metering_{false};
  std::shared_ptr<AudioCaptureDevice> device_;
  std::unique_ptr<MovieEncoder> encoder_;
  std::thread thread_;
  std::atomic<bool> recording_{false};
  std::atomic<int64_t> framesRecorded_{0};
  std::optional<core::Error> captureError_;
  mutable std::mutex meterMutex_;
  std::vector<float> liveAverage_, livePeak_, average_, peak_;
};

}  // namespace media

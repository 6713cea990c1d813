#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"

namespace sys {

enum class AudioSessionCategory { Ambient, Playback, PlayAndRecord };
enum class AudioSessionPortOverride { None, Speaker };
enum class RecordPermission { Undetermined, Denied, Granted };

inline constexpr const char* kAudioSessionErrorDomain = "sys.audiosession";

// What the session asks of the system. Linux has no audio session: the real backend accepts
// every setting, and the microphone counts as permitted when the capture device can be opened.
class AudioSessionBackend {
public:
  virtual ~AudioSessionBackend() = default;
  virtual std::expected<void, core::Error> setCategory(AudioSessionCategory category) = 0;
  virtual std::expected<void, core::Error> setActive(bool active) = 0;
  virtual std::expected<void, core::Error> overrideOutputAudioPort(AudioSessionPortOverride port) = 0;
  virtual bool captureDeviceOpens() = 0;  // may take a while; never called on the main thread
};

// The real backend. `probe` opens the system capture device; by default a capture node under
// /dev/snd or a sound server's socket has to be openable.
class SystemAudioSessionBackend : public AudioSessionBackend {
public:
  explicit SystemAudioSessionBackend(std::function<bool()> probe = {});
  std::expected<void, core::Error> setCategory(AudioSessionCategory) override { return {}; }
  std::expected<void, core::Error> setActive(bool) override { return {}; }
  std::expected<void, core::Error> overrideOutputAudioPort(AudioSessionPortOverride) override { return {}; }
  bool captureDeviceOpens() override;

private:
  std::function<bool()> probe_;
};

// A backend for tests: records each call and answers what it is told.
class RecordingAudioSessionBackend : public AudioSessionBackend {
public:
  std::expected<void, core::Error> setCategory(AudioSessionCategory category) override;
  std::expected<void, core::Error> setActive(bool active) override;
  std::expected<void, core::Error> overrideOutputAudioPort(AudioSessionPortOverride port) override;
  bool captureDeviceOpens() override;

  std::vector<std::string> calls() const;  // "category 2", "active 1", "override 1", "probe"
  void failNextWith(core::Error error);    // the next setting call fails
  bool microphoneAvailable = true;

private:
  std::expected<void, core::Error> record(std::string call);
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::optional<core::Error> failure_;
};

// The process's audio session: its category, whether it is active, the loudspeaker override and
// the microphone permission. Failures are error values; the settings keep their old values then.
class AudioSession {
public:
  static AudioSession& sharedInstance();

  std::expected<void, core::Error> setCategory(AudioSessionCategory category);
  AudioSessionCategory category() const;
  std::expected<void, core::Error> setActive(bool active);
  bool isActive() const;
  std::expected<void, core::Error> overrideOutputAudioPort(AudioSessionPortOverride port);
  AudioSessionPortOverride outputPortOverride() const;

  // Asks whether the microphone may be used. The answer comes on a background queue, never on
  // the main thread; the first answer is remembered.
  void requestRecordPermission(std::function<void(bool granted)> response);
  RecordPermission recordPermission() const;

  void setBackend(std::shared_ptr<AudioSessionBackend> backend);
  void resetForTesting();  // the system backend, defaults, permission undetermined

private:
  AudioSession();
  std::shared_ptr<AudioSessionBackend> backend() const;
  mutable std::mutex mutex_;
  std::mutex askMutex_;  // held while the first answer is found
  std::shared_ptr<AudioSessionBackend> backend_;
  AudioSessionCategory category_ = AudioSessionCategory::Ambient;
  bool active_ = false;
  AudioSessionPortOverride override_ = AudioSessionPortOverride::None;
  RecordPermission permission_ = RecordPermission::Undetermined;
};

}  // namespace sys

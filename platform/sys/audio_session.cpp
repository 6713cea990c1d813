/*
 * Keeps an audio session's category, active flag, port override and microphone permission behind
 * one mutex and passes the actual work to a replaceable backend. Each setter calls the backend
 * first and stores the new value only if that succeeds. A permission request runs on a global
 * queue, probes for a capture device while the answer is undetermined, and remembers the result
 * for later requests. The recording backend logs the calls made to it and can be told to fail one.
 */
#include "platform/sys/audio_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/queue.h"

namespace sys {

namespace {

bool canOpen(const std::string& path) {
  // Without O_NONBLOCK, opening a sound device that is in use can wait until it is free; with it
  // the open fails at once and the device counts as not available.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A capture node of the kernel's sound devices (pcmC<card>D<device>c), or a sound server.
bool defaultCaptureProbe() {
  // Passing ec makes a missing /dev/snd an empty listing instead of an exception, so the search
  // goes on to the sound servers.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
    const std::string name = entry.path().filename().string();
    // pcmC0D0c passes; pcmC0D0p, the playback side of the same device, does not.
    if (name.starts_with("pcmC") && name.ends_with("c") && canOpen(entry.path().string())) return true;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    for (const char* socket : {"/pulse/native", "/pipewire-0"})
      if (std::filesystem::exists(std::string(runtime) + socket, ec)) return true;
  }
  return false;
}

}  // namespace

SystemAudioSessionBackend::SystemAudioSessionBackend(std::function<bool()> probe)
    : probe_(probe ? std::move(probe) : defaultCaptureProbe) {}

bool SystemAudioSessionBackend::captureDeviceOpens() { return probe_(); }

std::expected<void, core::Error> RecordingAudioSessionBackend::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  // The call is already logged at this point, so a failed one shows up in calls() too. The failure
  // is used up once: the call after it succeeds.
  if (failure_) {
    core::Error error = *failure_;
    failure_.reset();
    return std::unexpected(error);
  }
  return {};
}

std::expected<void, core::Error> RecordingAudioSessionBackend::setCategory(AudioSessionCategory category) {
  return record("category " + std::to_string(static_cast<int>(category)));
}

std::expected<void, core::Error> RecordingAudioSessionBackend::setActive(bool active) {
  return record(std::string("active ") + (active ? "1" : "0"));
}

std::expected<void, core::Error> RecordingAudioSessionBackend::overrideOutputAudioPort(AudioSessionPortOverride port) {
  return record("override " + std::to_string(static_cast<int>(port)));
}

bool RecordingAudioSessionBackend::captureDeviceOpens() {
  std::lock_guard lock(mutex_);
  // Does not go through record, so a failure set by failNextWith stays waiting for the next
  // setter.
  calls_.push_back("probe");
  return microphoneAvailable;
}

std::vector<std::string> RecordingAudioSessionBackend::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingAudioSessionBackend::failNextWith(core::Error error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

AudioSession::AudioSession() : backend_(std::make_shared<SystemAudioSessionBackend>()) {}

AudioSession& AudioSession::sharedInstance() {
  static AudioSession session;
  return session;
}

std::shared_ptr<AudioSessionBackend> AudioSession::backend() const {
  // Returns a shared copy, so the caller can use the backend without holding mutex_, and it stays
  // alive even if setBackend replaces it meanwhile.
  std::lock_guard lock(mutex_);
  return backend_;
}

std::expected<void, core::Error> AudioSession::setCategory(AudioSessionCategory category) {
  auto result = backend()->setCategory(category);
  if (result) {
    std::lock_guard lock(mutex_);
    category_ = category;
  }
  return result;
}

AudioSessionCategory AudioSession::category() const {
  std::lock_guard lock(mutex_);
  return category_;
}

std::expected<void, core::Error> AudioSession::setActive(bool active) {
  auto result = backend()->setActive(active);
  if (result) {
    std::lock_guard lock(mutex_);
    active_ = active;
  }
  return result;
}

bool AudioSession::isActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

std::expected<void, core::Error> AudioSession::overrideOutputAudioPort(AudioSessionPortOverride port) {
  auto result = backend()->overrideOutputAudioPort(port);
  if (result) {
    std::lock_guard lock(mutex_);
    override_ = port;
  }
  return result;
}

AudioSessionPortOverride AudioSession::outputPortOverride() const {
  std::lock_guard lock(mutex_);
  return override_;
}

void AudioSession::requestRecordPermission(std::function<void(bool)> response) {
  // The task keeps a plain this pointer, so the session must still exist when it runs.
  core::Queue::global(core::Queue::Priority::High).async([this, response = std::move(response)] {
    bool granted = false;
    {
      std::lock_guard asking(askMutex_);  // two requests at once ask the device once
      const RecordPermission decided = recordPermission();
      granted = decided == RecordPermission::Granted;
      if (decided == RecordPermission::Undetermined) {
        // The probe may be slow, so it runs under askMutex_ alone; the getters, which need only
        // mutex_, are not held up. backend() also locks mutex_ itself, so the lock below must come
        // after it.
        granted = backend()->captureDeviceOpens();
        std::lock_guard lock(mutex_);
        permission_ = granted ? RecordPermission::Granted : RecordPermission::Denied;
      }
    }
    // Called on the queue's thread with both locks released, so the callback may use the session
    // or ask again.
    if (response) response(granted);
  });
}

RecordPermission AudioSession::recordPermission() const {
  std::lock_guard lock(mutex_);
  return permission_;
}

void AudioSession::setBackend(std::shared_ptr<AudioSessionBackend> backend) {
  std::lock_guard lock(mutex_);
  // Null restores the system backend, so backend_ is not left empty. A permission already decided
  // is kept; only resetForTesting makes it undetermined again.
  backend_ = backend ? std::move(backend) : std::make_shared<SystemAudioSessionBackend>();
}

void AudioSession::resetForTesting() {
  std::lock_guard lock(mutex_);
  backend_ = std::make_shared<SystemAudioSessionBackend>();
  category_ = AudioSessionCategory::Ambient;
  active_ = false;
  override_ = AudioSessionPortOverride::None;
  permission_ = RecordPermission::Undetermined;
}

}  // namespace sys

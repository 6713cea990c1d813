#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/audio_output.h"

namespace media {

// Something that adds its sound into the shared output's buffer.
class AudioMixSource {
public:
  virtual ~AudioMixSource() = default;
  // On the output's thread: add (never overwrite) `frames` interleaved frames into `interleaved`.
  virtual void mixInto(float* interleaved, int frames) = 0;
};

// The one sound output of the process: every playing player adds its sound into it. The system
// output (SDL2, the null sink without a device) starts when the first source is added; tests
// put a NullAudioOutput in first and pull it.
class SharedAudioOutput {
public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  static SharedAudioOutput& shared();
  void setOutput(std::shared_ptr<AudioOutput> output);  // stops the old one; started when needed
  std::shared_ptr<AudioOutput> output() const;
  void addSource(std::shared_ptr<AudioMixSource> source);
  // Once it returns the source is not called again.
  void removeSource(const AudioMixSource* source);
  size_t sourceCount() const;
  void resetForTesting();  // no sources, the output stopped and forgotten

private:
  SharedAudioOutput() = default;
  void render(float* interleaved, int frames);
  void startIfNeeded();
  mutable std::mutex mutex_;        // the output and whether it runs
  mutable std::mutex sourceMutex_;  // held while mixing, so removal waits for a running mix
  std::shared_ptr<AudioOutput> output_;
  bool started_ = false;
  std::vector<std::shared_ptr<AudioMixSource>> sources_;
};

}  // namespace media

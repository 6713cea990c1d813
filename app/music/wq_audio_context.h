#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/url.h"

namespace sonvelle {

// An opened audio file: its URL, the first audio stream's rate and channels and its length in
// sample frames. Immutable; shared by the view and every render made from it.
class WQAudioContext {
public:
  WQAudioContext(core::URL audioURL, int64_t totalSamples, int sampleRate, int channelCount);

  const core::URL& audioURL() const { return audioURL_; }
  int64_t totalSamples() const { return totalSamples_; }
  int sampleRate() const { return sampleRate_; }
  int channelCount() const { return channelCount_; }

  // Calls `completion` exactly once: at once with null when the file has no audio stream, else
  // later on a worker with the context (or null when its duration cannot be had).
  static void loadAudioContext(const core::URL& audioURL,
                               std::function<void(std::shared_ptr<WQAudioContext>)> completion);

private:
  core::URL audioURL_;
  int64_t totalSamples_;
  int sampleRate_;
  int channelCount_;
};

}  // namespace sonvelle

/*
 * Mixes the registered sources into one process-wide output that is started lazily. addSource
 * registers a source and then starts the output, whose callback enters render and lets each source
 * add its sound. One mutex guards the output and its started flag, the other the source list, and
 * neither is held while calling start or stop.
 */
#include "platform/media/shared_audio_output.h"

#include <algorithm>

#include "platform/core/log.h"

namespace media {

SharedAudioOutput& SharedAudioOutput::shared() {
  static SharedAudioOutput instance;
  return instance;
}

void SharedAudioOutput::setOutput(std::shared_ptr<AudioOutput> output) {
  std::shared_ptr<AudioOutput> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(output_, std::move(output));
    started_ = false;
  }
  if (old) old->stop();
  if (sourceCount() > 0) startIfNeeded();
}

std::shared_ptr<AudioOutput> SharedAudioOutput::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

void SharedAudioOutput::startIfNeeded() {
  std::shared_ptr<AudioOutput> output;
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    if (!output_) output_ = makeSystemAudioOutput();
    // Set before start is tried, so two threads adding sources cannot both start it; after a
    // failed start it stays set until setOutput clears it.
    started_ = true;
    output = output_;
  }
  // Started outside the lock: a sink may pull from inside start.
  core::Error error;
  if (!output->start(
          kSampleRate, kChannels, [this](float* interleaved, int frames) { render(interleaved, frames); }, &error))
    core::log("SharedAudioOutput => cannot start: {}", error.message);
}

void SharedAudioOutput::addSource(std::shared_ptr<AudioMixSource> source) {
  if (!source) return;
  {
    std::lock_guard lock(sourceMutex_);
    sources_.push_back(std::move(source));
  }
  startIfNeeded();
}

void SharedAudioOutput::removeSource(const AudioMixSource* source) {
  std::lock_guard lock(sourceMutex_);
  std::erase_if(sources_, [&](const auto& s) { return s.get() == source; });
}

size_t SharedAudioOutput::sourceCount() const {
  std::lock_guard lock(sourceMutex_);
  return sources_.size();
}

void SharedAudioOutput::render(float* interleaved, int frames) {
  // Held through the whole mix, so a mixInto that called addSource or removeSource would deadlock.
  std::lock_guard lock(sourceMutex_);
  for (auto& source : sources_) source->mixInto(interleaved, frames);
}

void SharedAudioOutput::resetForTesting() {
  {
    // Sources go first: setOutput would otherwise count some and start a fresh system output.
    std::lock_guard lock(sourceMutex_);
    sources_.clear();
  }
  setOutput(nullptr);
}

}  // namespace media

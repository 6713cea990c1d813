#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/error.h"
#include "platform/core/time.h"
#include "platform/media/asset.h"
#include "platform/media/audio_mix.h"

namespace media {

// Pulls mixed float PCM for a composition (or any asset), sequentially: every enabled audio track
// is decoded through its segments (silence in empty segments and gaps), resampled to the output
// rate and channel count, scaled by the mix's volume for its track id and summed. Samples are not
// clamped; the encoder does that. A segment whose composition length differs from its source
// length plays its source resampled to fit (speed and pitch change together, the varispeed
// algorithm; pitch-keeping algorithms named by a mix are played the same way).
// The segments are taken when the renderer is made; later edits of the composition do not reach it.
// One thread at a time.
class AudioRenderer {
public:
  AudioRenderer(std::shared_ptr<const Asset> asset, std::shared_ptr<const MutableAudioMix> mix, int sampleRate = 44100,
                int channels = 2);
  ~AudioRenderer();
  AudioRenderer(const AudioRenderer&) = delete;
  AudioRenderer& operator=(const AudioRenderer&) = delete;

  bool seek(core::Time t);  // next read starts at t (false for an invalid or negative time)
  // Frames written (interleaved); 0 at the end of the asset. -1 and the error when a source
  // cannot be opened; damaged data inside a source plays as silence.
  int read(float* interleaved, int frames, core::Error* error = nullptr);

  int sampleRate() const;
  int channels() const;
  int64_t lengthInFrames() const;  // the asset's duration at the output rate
  int64_t position() const;        // the next frame read() delivers

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace media

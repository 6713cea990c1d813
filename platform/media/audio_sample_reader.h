#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/media/asset.h"

namespace media {

// Reads the first audio stream of a file as signed 16-bit interleaved PCM at the file's own rate
// and channel count. Ranges are sample-exact: decoding starts at a seek point before the range and
// drops what precedes its first frame.
class AudioSampleReader {
public:
  // kMediaErrorFileNotReadable when the file cannot be opened, kMediaErrorNoAudioTrack when it has
  // no decodable audio stream.
  static std::expected<std::unique_ptr<AudioSampleReader>, core::Error> open(const std::string& path);
  ~AudioSampleReader();
  AudioSampleReader(const AudioSampleReader&) = delete;
  AudioSampleReader& operator=(const AudioSampleReader&) = delete;

  int sampleRate() const;
  int channelCount() const;
  // Exact for MP4 audio and for MP3 with an Info frame; an estimate otherwise. Seconds.
  double durationSeconds() const;
  // The number of sample frames the duration names: trunc(rate x seconds).
  int64_t frameCount() const;

  // Receives consecutive chunks of interleaved samples (whole frames); returning false stops the read.
  using ChunkSink = std::function<bool(std::span<const int16_t> interleaved)>;
  // Delivers frames [firstFrame, firstFrame + frames) in order, fewer when the file ends or a decode
  // error ends it early (what was read stays delivered). Returns the number of frames delivered.
  // `cancel`, when given, is tested between packets; a cancelled read stops quietly.
  std::expected<int64_t, core::Error> read(int64_t firstFrame, int64_t frames, const ChunkSink& sink,
                                           const std::atomic<bool>* cancel = nullptr);
  // Convenience: the range as one buffer.
  std::expected<std::vector<int16_t>, core::Error> readAll(int64_t firstFrame, int64_t frames);

private:
  struct State;
  explicit AudioSampleReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace media

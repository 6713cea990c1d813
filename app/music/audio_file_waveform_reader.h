#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/url.h"

namespace sonvelle {

// A file's waveform as float arrays, one per channel, of a fixed number of points: the RMS of each
// stretch of the file, 0 to 1 of full scale.
struct AudioWaveformData {
  std::vector<std::vector<float>> channels;
  int64_t length = 0;  // points per channel
};

class AudioFileWaveformReader {
public:
  // Null when the file has no readable audio.
  static std::shared_ptr<AudioFileWaveformReader> open(const core::URL& url);

  // Reads on a worker; `completion` runs there with the data, or null when reading failed.
  void getWaveformData(int64_t points, std::function<void(std::shared_ptr<AudioWaveformData>)> completion) const;
  // The same work on the calling thread.
  std::shared_ptr<AudioWaveformData> readWaveformData(int64_t points) const;

  explicit AudioFileWaveformReader(core::URL url) : url_(std::move(url)) {}

private:
  core::URL url_;
};

}  // namespace sonvelle

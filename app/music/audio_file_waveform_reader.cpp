/*
 * Reduces an audio file to a fixed number of RMS points per channel. open() only proves that the
 * file can be read, and each read opens it afresh, so a reader holds nothing but the URL.
 */
#include "app/music/audio_file_waveform_reader.h"

#include <cmath>

#include "platform/core/queue.h"
#include "platform/media/audio_sample_reader.h"

namespace sonvelle {

std::shared_ptr<AudioFileWaveformReader> AudioFileWaveformReader::open(const core::URL& url) {
  if (!media::AudioSampleReader::open(url.path())) return nullptr;
  return std::make_shared<AudioFileWaveformReader>(url);
}

std::shared_ptr<AudioWaveformData> AudioFileWaveformReader::readWaveformData(int64_t points) const {
  auto reader = media::AudioSampleReader::open(url_.path());
  if (!reader || points < 1) return nullptr;
  const int channels = std::max(1, (*reader)->channelCount());
  const int64_t frames = (*reader)->frameCount();
  // 1000 frames for 300 points gives 3 frames a point, and the last 100 frames are left out. With
  // fewer frames than points each frame fills one point and the rest stay 0.
  const int64_t perPoint = std::max<int64_t>(1, frames / points);
  auto data = std::make_shared<AudioWaveformData>();
  data->channels.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(points), 0.0f));
  data->length = points;
  std::vector<double> sums(static_cast<size_t>(channels), 0.0);
  int64_t frame = 0, inPoint = 0, point = 0;
  auto flush = [&] {
    if (inPoint == 0 || point >= points) return;
    for (int c = 0; c < channels; ++c) {
      data->channels[static_cast<size_t>(c)][static_cast<size_t>(point)] =
          static_cast<float>(std::sqrt(sums[static_cast<size_t>(c)] / static_cast<double>(inPoint)) / 32768.0);
      sums[static_cast<size_t>(c)] = 0;
    }
    ++point;
    inPoint = 0;
  };
  auto read = (*reader)->read(0, frames, [&](std::span<const int16_t> chunk) {
    // Samples are interleaved, so this steps by whole frames.
    for (size_t i = 0; i + static_cast<size_t>(channels) <= chunk.size(); i += static_cast<size_t>(channels)) {
      for (int c = 0; c < channels; ++c) {
        const double v = chunk[i + static_cast<size_t>(c)];
        sums[static_cast<size_t>(c)] += v * v;
      }
      ++frame;
      if (++inPoint == perPoint) flush();
    }
    return true;
  });
  if (!read) return nullptr;
  // Writes a partly filled point if fewer frames arrived than frameCount gave.
  flush();
  return data;
}

void AudioFileWaveformReader::getWaveformData(
    int64_t points, std::function<void(std::shared_ptr<AudioWaveformData>)> completion) const {
  // Captures a copy, so the reader may be destroyed before the work runs.
  core::Queue::global().async(
      [self = *this, points, completion = std::move(completion)] { completion(self.readWaveformData(points)); });
}

}  // namespace sonvelle

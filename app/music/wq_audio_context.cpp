/*
 * Opens an audio file and turns what its reader reports into an immutable context for a callback.
 * The file is opened on the calling thread, so a failure there reaches the callback before the
 * load returns. The duration is asked for on a global queue, and the callback then runs on that
 * worker.
 */
#include "app/music/wq_audio_context.h"

#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/queue.h"
#include "platform/media/audio_sample_reader.h"

namespace sonvelle {

WQAudioContext::WQAudioContext(core::URL audioURL, int64_t totalSamples, int sampleRate, int channelCount)
    : audioURL_(std::move(audioURL)),
      totalSamples_(totalSamples),
      sampleRate_(sampleRate),
      channelCount_(channelCount) {}

void WQAudioContext::loadAudioContext(const core::URL& audioURL,
                                      std::function<void(std::shared_ptr<WQAudioContext>)> completion) {
  auto opened = media::AudioSampleReader::open(audioURL.path());
  if (!opened) {
    core::log("WQWaveformView failed to load AVAssetTrack");
    completion(nullptr);
    return;
  }
  std::shared_ptr<media::AudioSampleReader> reader = std::move(*opened);
  core::Queue::global().async([audioURL, reader, completion = std::move(completion)] {
    const double seconds = reader->durationSeconds();
    // The negated comparison also rejects NaN; infinity needs the second test.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
      // Printed to standard output, as the message always was.
      std::printf("WQWaveformView could not load asset: %s\n", "Unknown error");
      std::fflush(stdout);
      completion(nullptr);
      return;
    }
    // A partial last frame is dropped: 2.00001 s at 44100 Hz is 88200.441, so 88200.
    const auto totalSamples = static_cast<int64_t>(std::trunc(reader->sampleRate() * seconds));
    completion(std::make_shared<WQAudioContext>(audioURL, totalSamples, reader->sampleRate(), reader->channelCount()));
  });
}

}  // namespace sonvelle

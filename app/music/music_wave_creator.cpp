/*
 * Draws an audio file's waveform into a caller's view and reports through a completion whether
 * usable data arrived. Both createWaveOnView() overloads lead to draw(), which replaces the
 * current plot and reader, requests the samples and returns to the main queue to fill the plot.
 * The object must be owned by a shared_ptr, because draw() calls shared_from_this().
 */
#include "app/music/music_wave_creator.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/queue.h"

namespace sonvelle {

void MusicWaveCreator::cleanWaveContainer(ui::View& container) {
  // Iterates over a copy, since each removal changes the container's own list.
  const auto subviews = container.subviews();
  for (const auto& v : subviews) v->removeFromSuperview();
}

// Looks at the first channel only and tolerates five NaNs; the sixth makes the data invalid. A
// length below 1 passes before the data is examined.
bool MusicWaveCreator::isWaveDataValid(const std::vector<std::vector<float>>* data, int64_t length) {
  if (length < 1) return true;
  if (!data || data->empty()) return false;
  const auto& first = data->front();
  int nans = 0;
  const auto n = std::min<size_t>(static_cast<size_t>(length), first.size());
  for (size_t i = 0; i < n; ++i) {
    if (!std::isnan(first[i])) continue;
    if (nans == 5) {
      core::log("INVALID");
      return false;
    }
    ++nans;
  }
  return true;
}

void MusicWaveCreator::createWaveOnView(const std::shared_ptr<ui::View>& container, const core::URL& audio,
                                        std::optional<ui::Color> color, Completion completion) {
  draw(container, container->bounds(), color.value_or(ui::Color::whiteColor()), audio, std::move(completion));
}

void MusicWaveCreator::createWaveOnView(const std::shared_ptr<ui::View>& container, const core::Rect&,
                                        const core::URL& audio, double, double, Completion completion) {
  cleanWaveContainer(*container);
  const core::Rect b = container->bounds();
  container->setClipsToBounds(true);
  // The plot extends 5 points past the container at top and bottom, and clipping cuts that off: a
  // height of 60 gives a plot from -5 to 65.
  draw(container, core::Rect::make(b.origin.x, -5, b.width(), b.height() + 10), ui::Color::whiteColor(), audio,
       std::move(completion));
}

void MusicWaveCreator::draw(const std::shared_ptr<ui::View>& container, const core::Rect& frame, ui::Color color,
                            const core::URL& audio, Completion completion) {
  plot.reset();
  audioFile.reset();
  plot = std::make_shared<BufferPlotView>(frame);
  container->addSubview(plot);
  plot->color = color;
  plot->shouldFill = true;
  plot->shouldMirror = true;
  plot->shouldOptimizeForRealtimePlot = false;

  // Items of the device music library are not read here; files here are never such items.
  if (audio.absoluteString().find("ipod-library") == std::string::npos) {
    core::log("Not Library Audio");
    audioFile = AudioFileWaveformReader::open(audio);
  } else {
    core::log("Library Audio");
  }
  // Here the completion runs before draw() returns, while the other path calls it later on the
  // main queue.
  if (!audioFile) {
    if (completion) completion(false);
    return;
  }
  auto self = shared_from_this();
  // Captured separately because a later draw() replaces the member, and late samples must still go
  // to the plot they were requested for.
  auto target = plot;
  audioFile->getWaveformData(kPoints, [self, target, completion](std::shared_ptr<AudioWaveformData> data) {
    core::Queue::main().async([self, target, completion, data] {
      const int64_t length = data ? data->length : 0;
      const bool valid = data && isWaveDataValid(&data->channels, length);
      if (target && data && valid && !data->channels.empty())
        target->updateBuffer(data->channels.front().data(), static_cast<size_t>(length));
      if (completion) completion(valid);
    });
  });
}

}  // namespace sonvelle

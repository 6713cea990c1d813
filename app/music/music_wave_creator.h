#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/music/audio_file_waveform_reader.h"
#include "app/music/buffer_plot_view.h"
#include "platform/core/url.h"
#include "platform/ui/view.h"

namespace sonvelle {

// A simpler waveform drawer kept beside the waveform view: a filled, mirrored plot of the file's
// waveform over a container. Main thread.
class MusicWaveCreator : public std::enable_shared_from_this<MusicWaveCreator> {
public:
  using Completion = std::function<void(bool)>;
  // Points of waveform data asked of the reader.
  static constexpr int64_t kPoints = 1024;

  std::shared_ptr<AudioFileWaveformReader> audioFile;
  std::shared_ptr<BufferPlotView> plot;

  // Over the container's bounds; white when no colour is given.
  void createWaveOnView(const std::shared_ptr<ui::View>& container, const core::URL& audio,
                        std::optional<ui::Color> color, Completion completion);
  // Clears the container and draws slightly taller than it; the rectangle and times are unused.
  void createWaveOnView(const std::shared_ptr<ui::View>& container, const core::Rect& totalRect, const core::URL& audio,
                        double totalDuration, double startTime, Completion completion);

  // Up to five NaN values in the first channel pass; the sixth makes the data invalid.
  static bool isWaveDataValid(const std::vector<std::vector<float>>* data, int64_t length);
  static void cleanWaveContainer(ui::View& container);

private:
  void draw(const std::shared_ptr<ui::View>& container, const core::Rect& frame, ui::Color color,
            const core::URL& audio, Completion completion);
};

}  // namespace sonvelle

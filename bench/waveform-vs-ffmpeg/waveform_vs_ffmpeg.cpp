// The trim screen's first render of a whole track, start to completion:
//   waveform_vs_ffmpeg <track> [picture.png]
// renders 1125 x 200 points at scale 2, logarithmic, and prints waveform_seconds=<s>; with a
// second argument the picture is written there as PNG.
#include <chrono>
#include <cstdio>
#include <future>

#include "app/music/wq_waveform_render_operation.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: waveform_vs_ffmpeg <track> [picture.png]\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::promise<std::shared_ptr<sonvelle::WQAudioContext>> loaded;
  sonvelle::WQAudioContext::loadAudioContext(core::URL::fileURL(argv[1]),
                                             [&](auto context) { loaded.set_value(context); });
  auto context = loaded.get_future().get();
  if (!context) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  std::promise<std::shared_ptr<ui::Image>> rendered;
  auto op = sonvelle::WQWaveformRenderOperation::make(
      context, {1125, 200}, std::nullopt, {sonvelle::WQWaveformType::logarithmic(-50), ui::Color::whiteColor(), 2},
      [&](auto image) { rendered.set_value(image); });
  op->start();
  auto image = rendered.get_future().get();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!image) {
    std::fprintf(stderr, "no picture\n");
    return 1;
  }
  if (argc > 2 && !image->writePNG(argv[2])) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("columns=%d waveform_seconds=%.4f\n", image->pixelWidth(), seconds);
  return 0;
}

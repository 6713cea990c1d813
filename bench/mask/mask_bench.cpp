// Person-mask frames per second: 640 x 480 BGRA frames (the mask export size) through the
// segmenter, one after another as the export's rendering queue does. Last line: mask_fps=<x>.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/ml/person_segmenter.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mask_bench <model.onnx> [frames]\n");
    return 2;
  }
  // No count means 300. atoi turns text that is not a number into 0, which is raised to 1 so that
  // the statistics below have at least one entry.
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
  constexpr int kWidth = 640, kHeight = 480, kDistinct = 8;

  // A few different frames (moving gradients with grain) so that nothing is served from a cache.
  std::vector<std::vector<uint8_t>> images(kDistinct, std::vector<uint8_t>(kWidth * kHeight * 4));
  uint32_t seed = 12345;
  for (int f = 0; f < kDistinct; ++f)
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same images on each
        // run. The shifts keep the top bits: noise of 0 to 15 for byte 0 and 0 to 7 for byte 2.
        seed = seed * 1664525u + 1013904223u;
        uint8_t* p = &images[f][(static_cast<size_t>(y) * kWidth + x) * 4];
        p[0] = static_cast<uint8_t>((x + 9 * f) ^ (seed >> 28));
        p[1] = static_cast<uint8_t>(y + 5 * f);
        p[2] = static_cast<uint8_t>((x + y) / 4 + (seed >> 29));
        p[3] = 255;
      }

  auto segmenter = ml::PersonSegmenter::load(argv[1]);
  if (!segmenter) {
    std::fprintf(stderr, "mask_bench: %s\n", segmenter.error().message.c_str());
    return 1;
  }
  ml::Mask mask;
  // Cycles through the images, so call 9 uses image 1. The view points into images, which must
  // stay unchanged while frames are segmented.
  auto frame = [&](int i) { return ml::FrameView{images[i % kDistinct].data(), kWidth, kHeight, kWidth * 4}; };
  // Untimed warm-up. Results are ignored here because the timed loop checks each call.
  for (int i = 0; i < 10; ++i) (void)(*segmenter)->segment(frame(i), 0, mask);

  std::vector<double> ms;
  // Reserved up front so that growing the vector does not fall inside the measured loop.
  ms.reserve(frames);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (auto ok = (*segmenter)->segment(frame(i), 0, mask); !ok) {
      std::fprintf(stderr, "mask_bench: %s\n", ok.error().message.c_str());
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::sort(ms.begin(), ms.end());
  std::printf("frames=%d size=%dx%d mask=%dx%d threads=%u\n", frames, kWidth, kHeight, mask.rows, mask.columns,
              std::thread::hardware_concurrency());
  // The indexes need the sorted order. For 300 frames they are 150 and 285; for one frame all
  // three figures are the same entry.
  std::printf("frame_ms median=%.2f p95=%.2f max=%.2f\n", ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
  std::printf("mask_fps=%.1f\n", frames / seconds);
  return 0;
}

// Frames per second of the copy and lookup passes, each frame as the renderer draws it: a
// source pixel buffer wrapped (uploaded), one pass into a wrapped output buffer, and the texture
// cache flushed (read back into the output buffer, waited for).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/core/paths.h"
#include "platform/gpu/image.h"
#include "platform/media/pixel_buffer.h"
#include "reelforge/compositor/lookup_filter_drawer.h"
#include "reelforge/compositor/metal_shared_item.h"
#include "reelforge/compositor/simple_pass_drawer.h"

namespace {

constexpr float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
// Pairs with the corners of kQuad in the same order. The bottom corners get v = 1 and the top ones
// v = 0, so the first row of the source lands at the top.
constexpr float kCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

// Builds a picture that is the same on each run, since the generator has a fixed seed. Byte 0 is a
// pattern with noise of 0 to 15 that wraps at 256; bytes 1 and 2 are ramps down and across, so x =
// 640 of 1280 gives 127.
std::shared_ptr<media::PixelBuffer> picture(int w, int h) {
  auto b = media::PixelBuffer::create(w, h);
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b->baseAddress() + b->bytesPerRow() * y;
    for (int x = 0; x < w; ++x) {
      row[4 * x + 0] = static_cast<uint8_t>((x ^ y) + rng() % 16);
      row[4 * x + 1] = static_cast<uint8_t>(255 * y / h);
      row[4 * x + 2] = static_cast<uint8_t>(255 * x / w);
      row[4 * x + 3] = 255;
    }
  }
  return b;
}

// User plus system time of the whole process since it started. Only the difference between two
// calls is of use, and with several busy threads it can grow faster than the wall clock.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct Result {
  double fps = 0;
  double cpuMsPerFrame = 0;  // all threads; says what the work costs whatever else runs
};

template <class Pass>
Result framesPerSecond(int w, int h, Pass pass) {
  auto item = reelforge::MetalSharedItem::shared();
  auto cache = gpu::TextureCache::create(item->device);
  auto source = picture(w, h);
  auto output = media::PixelBuffer::create(w, h);
  auto frame = [&] {
    auto in = item->getTextureFrom(source, cache);
    auto out = item->getTextureFrom(output, cache);
    pass(in, out);
    cache->flush();
  };
  // Warm-up frames run before both clocks are read, so first-use costs stay out of the figures.
  for (int i = 0; i < 10; ++i) frame();
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  double cpuStart = cpuSeconds();
  int frames = 0;
  // Both limits must be met: a pass at 10 fps runs 60 frames in 6 s, one at 500 fps about 1000
  // frames in 2 s.
  while (frames < 60 || clock::now() - start < std::chrono::seconds(2)) {
    frame();
    ++frames;
  }
  double seconds = std::chrono::duration<double>(clock::now() - start).count();
  // CPU time is shared out over the frames: 3 CPU seconds over 600 frames is 5 ms each.
  return {frames / seconds, 1000 * (cpuSeconds() - cpuStart) / frames};
}

}  // namespace

int main() {
  core::Paths::setBundle(BENCH_BUNDLE_DIR);
  auto item = reelforge::MetalSharedItem::shared();
  if (!item->device) {
    std::fprintf(stderr, "no GPU device\n");
    return 1;
  }
  std::printf("gpu=%s\n", item->device->name().c_str());
  std::printf("cores=%u\n", std::thread::hardware_concurrency());
  double load[1] = {0};
  // getloadavg returns the number of samples it got, so the line is left out when the load is not
  // available.
  if (getloadavg(load, 1) == 1) std::printf("load_average=%.1f\n", load[0]);

  auto lookupImage = gpu::Image::load(core::Paths::bundle() + "/filters/5-Vintage/filter01/lookup.png");
  if (!lookupImage) {
    std::fprintf(stderr, "no lookup image in %s\n", core::Paths::bundle().c_str());
    return 1;
  }
  // Made once, outside the timed frames, so the lookup passes do not pay for loading this image.
  auto lookup = item->getTexture(lookupImage);
  auto copy = reelforge::SimplePassDrawer::create();
  auto filter = reelforge::LookupFilterDrawer::create();

  double lookup1080 = 0;
  for (auto [w, h, label] : {std::tuple{1280, 720, "720p"}, std::tuple{1920, 1080, "1080p"}}) {
    // The passes are handed over as generic lambdas, so framesPerSecond gives the copy and the
    // lookup the same source picture, warm-up and limits, and the two results can be compared.
    Result copyRun = framesPerSecond(
        w, h, [&](auto& in, auto& out) { copy->doSimplePass(kQuad, kCoordinates, true, false, in, out); });
    Result lookupRun = framesPerSecond(
        w, h, [&](auto& in, auto& out) { filter->doFilter(kQuad, kCoordinates, true, in, lookup, out); });
    std::printf("copy_%s_fps=%.1f (cpu %.1f ms/frame)\n", label, copyRun.fps, copyRun.cpuMsPerFrame);
    std::printf("lookup_%s_cpu_ms_per_frame=%.1f\n", label, lookupRun.cpuMsPerFrame);
    if (h == 1080) {
      lookup1080 = lookupRun.fps;  // printed last
    } else {
      std::printf("lookup_%s_fps=%.1f\n", label, lookupRun.fps);
    }
  }
  std::printf("lookup_1080p_fps=%.1f\n", lookup1080);
  return 0;
}

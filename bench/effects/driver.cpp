// Frames per second of each AI-effect family at 1920x1080. One frame is what the renderer does
// for a frame in an effect's range: the clip frame and the person mask wrapped (uploaded), the
// colour pass into a temporary texture, the selector drawing the effect into the wrapped output,
// and the texture cache flushed (read back, waited for). The effect images are textures made
// once, as a cache of decoded frames would hold them.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/paths.h"
#include "platform/gpu/image.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/compositor/metal_shared_item.h"
#include "reelforge/compositor/simple_pass_drawer.h"
#include "reelforge/effects/effect_selector.h"
#include "tools/effect-resources/effect_looks.h"
#include "tools/effect-resources/synthetic_scene.h"

namespace {

using namespace reelforge;

constexpr int kW = 1920;
constexpr int kH = 1080;
constexpr float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr float kCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct Family {
  const char* label;
  EffectType type;
};

}  // namespace

int main() {
  core::Paths::setBundle(BENCH_BUNDLE_DIR);
  auto item = MetalSharedItem::shared();
  if (!item->device) {
    std::fprintf(stderr, "no GPU device\n");
    return 1;
  }
  std::printf("gpu=%s\n", item->device->name().c_str());
  std::printf("cores=%u\n", std::thread::hardware_concurrency());
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) std::printf("load_average=%.1f\n", load[0]);

  VideoEditingConstants::setVideoRenderSize({kW, kH});
  auto cache = gpu::TextureCache::create(item->device);
  auto copy = SimplePassDrawer::create();
  EffectSelector selector;
  auto frame = effectresources::sceneFrame(kW, kH, 0.5);
  auto mask = effectresources::sceneMask(640, 360, 0.5);  // a mask movie is smaller than the clip
  auto output = media::PixelBuffer::create(kW, kH);
  auto temporary = item->getTexture(core::Size{kW, kH});

  const Family families[] = {
      {"scene", EffectType::polygon},   {"orbs", EffectType::orbs1},        {"echo", EffectType::clone},
      {"glow", EffectType::pinkGlow},   {"disco", EffectType::disco},       {"streak", EffectType::streak},
      {"grain", EffectType::goldGrain}, {"outline", EffectType::outlines1},
  };
  double slowest = 1e9;
  for (const auto& family : families) {
    const auto* look = effectresources::lookNamed(EffectSelector::getNameFromEffectType(family.type));
    auto image1 = look ? item->getTexture(gpu::Image{effectresources::renderEffectFrame(*look, 1, 0)}) : nullptr;
    auto image2 = look && !look->seq2Name.empty()
                      ? item->getTexture(gpu::Image{effectresources::renderEffectFrame(*look, 2, 25)})
                      : nullptr;
    int64_t number = 0;
    auto drawFrame = [&] {
      auto clip = item->getTextureFrom(frame, cache);
      auto person = item->getTextureFrom(mask, cache);
      auto out = item->getTextureFrom(output, cache);
      copy->doSimplePass(kQuad, kCoordinates, true, false, clip, temporary);
      selector.applyEffect(rawValue(family.type), person, temporary, core::Time::make(number++, 30), image1, image2,
                           out);
      cache->flush();
    };
    for (int i = 0; i < 15; ++i) drawFrame();  // shaders compiled, history full
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const double cpuStart = cpuSeconds();
    int frames = 0;
    while (frames < 30 || clock::now() - start < std::chrono::seconds(2)) {
      drawFrame();
      ++frames;
    }
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    const double fps = frames / seconds;
    std::printf("effect_%s_1080p_fps=%.1f (cpu %.1f ms/frame)\n", family.label, fps,
                1000 * (cpuSeconds() - cpuStart) / frames);
    slowest = std::min(slowest, fps);
  }
  std::printf("effect_1080p_fps_min=%.1f\n", slowest);
  return 0;
}

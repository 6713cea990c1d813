/*
 * Plays a generated clip through the effects and measures where the last output differs from the
 * plain frame. distanceToPerson turns the mask into distances, and compare uses them to pick out a
 * ring outside the person and the person's interior. Each listed type must change the ring, and
 * the scene effects must also leave the interior nearly alone. The frames go through in order
 * because the earlier ones feed the history.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/image.h"
#include "reelforge/compositor/drawer_test_support.h"
#include "reelforge/compositor/metal_resources.h"
#include "reelforge/effects/effect_selector.h"
#include "tools/effect-resources/effect_looks.h"
#include "tools/effect-resources/synthetic_scene.h"

namespace reelforge {
namespace {

using namespace testing;

constexpr int kW = 640;
constexpr int kH = 360;
// Frames 36 to 48 of the generated clip: the person sways fast there, so earlier silhouettes
// lie apart from the current one.
constexpr int kFirstFrame = 36;
constexpr int kLastFrame = 48;

// Distance in pixels (3-4 chamfer, divided by 3) from each pixel to the nearest person pixel.
std::vector<float> distanceToPerson(const media::PixelBuffer& mask) {
  const int w = mask.width(), h = mask.height();
  std::vector<float> d(static_cast<size_t>(w) * h);
  // The large value stands for a pixel not yet reached. A mask with no person leaves it in place,
  // so no pixel then falls in the ring.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d[y * w + x] = mask.pixelAt(x, y)[2] > 127 ? 0.0f : 1e9f;
  // Neighbours beyond the picture are skipped, so the border needs no padding.
  auto relax = [&](int x, int y, int dx, int dy, float cost) {
    const int nx = x + dx, ny = y + dy;
    if (nx >= 0 && ny >= 0 && nx < w && ny < h) d[y * w + x] = std::min(d[y * w + x], d[ny * w + nx] + cost);
  };
  // This scan carries distances right and down, the next one left and up, each reading only
  // neighbours it has already visited. A pixel 3 across and 1 down from the person costs one
  // diagonal and two straight steps, 4 + 3 + 3 = 10, or 3.33 after the division, against a true
  // 3.16.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      relax(x, y, -1, 0, 3), relax(x, y, 0, -1, 3), relax(x, y, -1, -1, 4), relax(x, y, 1, -1, 4);
    }
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x) {
      relax(x, y, 1, 0, 3), relax(x, y, 0, 1, 3), relax(x, y, 1, 1, 4), relax(x, y, -1, 1, 4);
    }
  for (auto& v : d) v /= 3.0f;
  return d;
}

struct Regions {
  double ringChange = 0;  // mean channel difference from the plain frame just outside the person
  int personChange = 0;   // largest channel difference well inside the person
};

Regions compare(const media::PixelBuffer& out, const media::PixelBuffer& plain, const std::vector<float>& distance,
                const media::PixelBuffer& mask) {
  Regions r;
  double sum = 0;
  int count = 0;
  auto inverted = media::PixelBuffer::create(mask.width(), mask.height());
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) {
      uint8_t* p = inverted->baseAddress() + inverted->bytesPerRow() * y + 4 * x;
      // A mask value of 128 becomes 127 and 127 becomes 128, so against the same threshold person
      // and background swap exactly, and the distances then run inwards from the edge.
      p[0] = p[1] = p[2] = static_cast<uint8_t>(255 - mask.pixelAt(x, y)[2]);
    }
  const std::vector<float> inside = distanceToPerson(*inverted);
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const size_t i = static_cast<size_t>(y) * out.width() + x;
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(out.pixelAt(x, y)[c] - plain.pixelAt(x, y)[c]));
      // Only this band is averaged, so changes further out do not raise the result.
      if (distance[i] >= 2 && distance[i] <= 12) {
        sum += diff;
        ++count;
      }
      if (inside[i] >= 4) r.personChange = std::max(r.personChange, diff);
    }
  }
  // An empty ring counts as no change, which fails the test below instead of dividing by zero.
  r.ringChange = count ? sum / count : 0;
  return r;
}

TEST(EffectLooks, EveryEffectChangesTheRingAroundThePersonAndSceneEffectsKeepThePerson) {
  VideoEditingConstants::setVideoRenderSize({kW, kH});
  EffectSelector selector;
  const char* pngFolder = std::getenv("SONVELLE_EFFECT_PNGS");
  // Frame 48 at 30 frames a second is 1.6 s, the time of the clip's last frame, so the plain
  // picture and the final output show the same pose.
  const double seconds = kLastFrame / 30.0;
  auto plain = effectresources::sceneFrame(kW, kH, seconds);
  auto mask = effectresources::sceneMask(kW, kH, seconds);
  const auto distance = distanceToPerson(*mask);
  if (pngFolder) gpu::Image{plain}.writePNG(std::string(pngFolder) + "/plain.png");
  struct ClipFrame {
    std::shared_ptr<gpu::Texture> frame, mask;
  };
  std::vector<ClipFrame> clip;
  for (int f = kFirstFrame; f <= kLastFrame; ++f) {
    clip.push_back({textureOf(effectresources::sceneFrame(kW, kH, f / 30.0)),
                    textureOf(effectresources::sceneMask(kW, kH, f / 30.0))});
  }

  for (EffectType type : kAllEffectTypes) {
    const std::string name = EffectSelector::getNameFromEffectType(type);
    const auto* look = effectresources::lookNamed(name);
    const int64_t offset = EffectSelector::getSeq2StartIdx(type);
    auto out = renderTarget(kW, kH);
    // Only the last frame is looked at, so earlier frames may use its images: they only feed
    // the history.
    auto image1 = look ? textureOf(effectresources::renderEffectFrame(*look, 1, kLastFrame)) : nullptr;
    // Null for a type without a look and for a look that names no second sequence.
    auto image2 = look && !look->seq2Name.empty()
                      ? textureOf(effectresources::renderEffectFrame(*look, 2, kLastFrame + static_cast<int>(offset)))
                      : nullptr;
    bool drew = false;
    for (int f = kFirstFrame; f <= kLastFrame; ++f) {
      // Each call overwrites the answer, so only the last frame's is checked.
      drew = selector.applyEffect(rawValue(type), clip[f - kFirstFrame].mask, clip[f - kFirstFrame].frame,
                                  core::Time::make(f, 30), image1, image2, out);
    }
    ASSERT_TRUE(drew) << name;
    auto pixels = pixelsOf(out);
    if (pngFolder) gpu::Image{pixels}.writePNG(std::string(pngFolder) + "/" + name + ".png");
    const Regions r = compare(*pixels, *plain, distance, *mask);
    EXPECT_GT(r.ringChange, 6.0) << name;
    const bool scene = type == EffectType::polygon || type == EffectType::discoLight || type == EffectType::tunnel ||
                       type == EffectType::juicy || type == EffectType::goldRings;
    if (scene) EXPECT_LE(r.personChange, 2) << name;
  }
}

}  // namespace
}  // namespace reelforge

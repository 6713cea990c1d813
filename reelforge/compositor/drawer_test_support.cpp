/*
 * Makes test pictures and lookup images, carries them to and from GPU textures, and measures how
 * far a drawn result is from a reference computed on the CPU. A drawer check passes a buffer
 * through `textureOf`, draws into a `renderTarget`, reads it back with `pixelsOf` and ends in
 * `maxDifference`. Buffers hold B, G, R, A bytes, while reference colours are R, G, B, A floats
 * that become bytes only when compared. `exportComposition` covers the longer route, from a built
 * composition to a movie file.
 */
#include "reelforge/compositor/drawer_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <random>

#include "platform/media/composition.h"
#include "platform/media/export_session.h"
#include "reelforge/compositor/metal_shared_item.h"

namespace reelforge::testing {

// The same size, seed and `varyAlpha` give the same picture. Varying alpha draws a second random
// number per pixel, so it changes the noise as well.
std::shared_ptr<media::PixelBuffer> testPicture(int width, int height, unsigned seed, bool varyAlpha) {
  auto b = media::PixelBuffer::create(width, height);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b->baseAddress() + b->bytesPerRow() * y;
    for (int x = 0; x < width; ++x) {
      // The lower bound of 1 keeps a picture one pixel wide from dividing by zero.
      int r = 255 * x / std::max(1, width - 1);
      int g = 255 * y / std::max(1, height - 1);
      int bl = ((x / 5 + y / 3) % 2) ? 220 : 40;
      // A disc with a radius of a third of the height, centred a third of the way across.
      if ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) < height * height / 9) bl = 128;
      int noise = static_cast<int>(rng() % 31) - 15;
      row[4 * x + 0] = static_cast<uint8_t>(std::clamp(bl + noise, 0, 255));
      row[4 * x + 1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
      row[4 * x + 2] = static_cast<uint8_t>(std::clamp(r - noise, 0, 255));
      row[4 * x + 3] = varyAlpha ? static_cast<uint8_t>(rng() % 256) : 255;
    }
  }
  return b;
}

std::shared_ptr<media::PixelBuffer> lookupOf(const std::function<std::array<float, 3>(float, float, float)>& grade) {
  auto b = media::PixelBuffer::create(512, 512);
  for (int y = 0; y < 512; ++y) {
    uint8_t* row = b->baseAddress() + b->bytesPerRow() * y;
    for (int x = 0; x < 512; ++x) {
      // Red runs across each square, green runs down it, and the square's number is blue. At (70,
      // 130) red is 6/63, green is 2/63 and the square is 2 * 8 + 1 = 17, so blue is 17/63.
      float r = (x % 64) / 63.0f, g = (y % 64) / 63.0f, bl = ((y / 64) * 8 + x / 64) / 63.0f;
      auto out = grade(r, g, bl);
      row[4 * x + 0] = toByte(out[2]);
      row[4 * x + 1] = toByte(out[1]);
      row[4 * x + 2] = toByte(out[0]);
      row[4 * x + 3] = 255;
    }
  }
  return b;
}

std::shared_ptr<media::PixelBuffer> identityLookup() {
  return lookupOf([](float r, float g, float b) { return std::array<float, 3>{r, g, b}; });
}

// Rounds to the nearest step after clamping: 0.5 becomes 127.5 and then 128, and 1.2 becomes 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Coordinates outside the buffer take the nearest edge pixel, which is what gives `sample` its
// clamp-to-edge behaviour.
RGBA pixel(const media::PixelBuffer& b, int x, int y) {
  x = std::clamp(x, 0, b.width() - 1);
  y = std::clamp(y, 0, b.height() - 1);
  const uint8_t* p = b.pixelAt(x, y);
  return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
}

RGBA sample(const media::PixelBuffer& b, float u, float v) {
  float fx = u * b.width() - 0.5f;
  float fy = v * b.height() - 0.5f;
  // Floor, not a plain cast: at u = 0, fx is -0.5 and must give x0 = -1 with weight 0.5. Both taps
  // then clamp to column 0.
  int x0 = static_cast<int>(std::floor(fx));
  int y0 = static_cast<int>(std::floor(fy));
  float wx = fx - x0, wy = fy - y0;
  RGBA a = pixel(b, x0, y0), c = pixel(b, x0 + 1, y0), d = pixel(b, x0, y0 + 1), e = pixel(b, x0 + 1, y0 + 1);
  RGBA out;
  for (int i = 0; i < 4; ++i) {
    out[i] = (a[i] * (1 - wx) + c[i] * wx) * (1 - wy) + (d[i] * (1 - wx) + e[i] * wx) * wy;
  }
  return out;
}

std::shared_ptr<gpu::Texture> textureOf(const std::shared_ptr<media::PixelBuffer>& buffer) {
  auto item = MetalSharedItem::shared();
  return item->getTextureFrom(buffer, item->metalTextureCacheRef);
}

std::shared_ptr<gpu::Texture> renderTarget(int width, int height) {
  return MetalSharedItem::shared()->getTexture(core::Size{static_cast<double>(width), static_cast<double>(height)});
}

// Null when the texture's bytes cannot be read.
std::shared_ptr<media::PixelBuffer> pixelsOf(const std::shared_ptr<gpu::Texture>& texture) {
  auto b = media::PixelBuffer::create(texture->width(), texture->height());
  if (!texture->getBytes(b->baseAddress(), b->bytesPerRow(), {0, 0, texture->width(), texture->height()}))
    return nullptr;
  return b;
}

int maxDifference(const media::PixelBuffer& actual, const std::function<RGBA(int x, int y)>& reference) {
  int worst = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      RGBA want = reference(x, y);
      const uint8_t* p = actual.pixelAt(x, y);
      const int got[4] = {p[2], p[1], p[0], p[3]};
      // The reference is rounded to a byte first, so an exact match counts as 0 despite the float
      // arithmetic.
      for (int i = 0; i < 4; ++i) worst = std::max(worst, std::abs(got[i] - toByte(want[i])));
    }
  }
  return worst;
}

int maxDifference(const media::PixelBuffer& a, const media::PixelBuffer& b) {
  return maxDifference(a, [&](int x, int y) { return pixel(b, x, y); });
}

std::string exportComposition(const VideoCompositionProperty& rec, const std::string& path) {
  auto session = media::AssetExportSession::exportSessionWithAsset(rec.avComposition, media::AssetExportPreset640x480);
  if (!session) return "no export session";
  session->outputURL = path;
  session->videoComposition = rec.avVideoComposition;
  session->audioMix = rec.avAudioMix;
  std::promise<void> done;
  // The callback refers to the local promise, so the function must not return before it has fired;
  // the wait below ensures that, and the status is read only afterwards.
  session->exportAsynchronously([&] { done.set_value(); });
  done.get_future().wait();
  if (session->status() == media::AssetExportSessionStatus::Completed) return {};
  return session->error() ? session->error()->message : "export did not complete";
}

uint32_t hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// Dropping 8 bits leaves 24, which a float holds exactly, and dividing by 2^24 keeps the result
// from 0 up to but not including 1. Hashing `b` first makes the order of the arguments matter.
float rand(uint32_t a, uint32_t b) { return static_cast<float>(hash(a ^ hash(b + 0x9e3779b9u)) >> 8) / 16777216.0f; }

}  // namespace reelforge::testing

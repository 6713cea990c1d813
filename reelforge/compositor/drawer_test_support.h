#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gpu/gpu.h"
#include "platform/gpu/texture_cache.h"
#include "platform/media/pixel_buffer.h"
#include "reelforge/model/video_composition_property.h"

namespace reelforge::testing {

using RGBA = std::array<float, 4>;  // 0..1, in R, G, B, A order

// A picture with structure in every channel: gradients, a few shapes and noise; opaque unless
// `varyAlpha`.
std::shared_ptr<media::PixelBuffer> testPicture(int width, int height, unsigned seed = 1, bool varyAlpha = false);
// The standard identity lookup image: 512 x 512, an 8 x 8 grid of 64 x 64 squares.
std::shared_ptr<media::PixelBuffer> identityLookup();
// A lookup image of the colour function `grade` (RGB in, RGB out, 0..1).
std::shared_ptr<media::PixelBuffer> lookupOf(const std::function<std::array<float, 3>(float, float, float)>& grade);

RGBA pixel(const media::PixelBuffer& b, int x, int y);
// Bilinear tap with clamp-to-edge, texel centres at (i + 0.5) / size; v = 0 is row 0.
RGBA sample(const media::PixelBuffer& b, float u, float v);
uint8_t toByte(float v);

// A texture holding the buffer (through a texture cache) and the pixels of a texture.
std::shared_ptr<gpu::Texture> textureOf(const std::shared_ptr<media::PixelBuffer>& buffer);
std::shared_ptr<gpu::Texture> renderTarget(int width, int height);
std::shared_ptr<media::PixelBuffer> pixelsOf(const std::shared_ptr<gpu::Texture>& texture);

// Fills expected with reference(x, y) in RGBA and returns the largest channel difference.
int maxDifference(const media::PixelBuffer& actual, const std::function<RGBA(int x, int y)>& reference);
int maxDifference(const media::PixelBuffer& a, const media::PixelBuffer& b);

// Exports the built composition (its video composition and audio mix) at 640x480 at most to
// `path` and waits; an empty text when the export completed, else what went wrong.
std::string exportComposition(const VideoCompositionProperty& rec, const std::string& path);

// The same hash as the glitch shaders.
uint32_t hash(uint32_t x);
float rand(uint32_t a, uint32_t b);

}  // namespace reelforge::testing

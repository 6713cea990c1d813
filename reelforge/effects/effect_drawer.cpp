/*
 * Holds what the effect drawers share: blend setup, draw-size textures and the final pass into the
 * destination. A drawer first calls prepareEffectCoordinates, which fits the effect image to the
 * canvas and fills effecTextureBuffer, then encodeEffectPass, which binds that buffer with the
 * textures.
 */
#include "reelforge/effects/effect_drawer.h"

#include <algorithm>

#include "reelforge/compositor/metal_resources.h"

namespace reelforge {

void enableSourceOverBlending(gpu::RenderPipelineDescriptor& descriptor) {
  auto& attachment = descriptor.colorAttachments[0];
  attachment.pixelFormat = gpu::PixelFormat::BGRA8Unorm;
  attachment.blendingEnabled = true;
  attachment.rgbBlendOperation = gpu::BlendOperation::Add;
  attachment.alphaBlendOperation = gpu::BlendOperation::Add;
  attachment.sourceRGBBlendFactor = gpu::BlendFactor::SourceAlpha;
  // Alpha is weighted by itself too, so a draw of alpha 0.5 over an opaque pixel stores 0.5 * 0.5
  // + 1 * 0.5 = 0.75 and the target does not stay opaque.
  attachment.sourceAlphaBlendFactor = gpu::BlendFactor::SourceAlpha;
  attachment.destinationRGBBlendFactor = gpu::BlendFactor::OneMinusSourceAlpha;
  attachment.destinationAlphaBlendFactor = gpu::BlendFactor::OneMinusSourceAlpha;
}

TexturePtr makeDrawSizeTexture() {
  return MetalSharedItem::shared()->getTexture(VideoEditingConstants::videoDrawSize());
}

void EffectDrawer::prepareEffectCoordinates(const gpu::Texture& effectImage) {
  adjustTextureCoordToMaintainImageAspectRatio(
      VideoEditingConstants::videoRenderSize(),
      {static_cast<double>(effectImage.width()), static_cast<double>(effectImage.height())}, effectTextureData);
  effecTextureBuffer = metalSharedItem()->getBuffer(effectTextureData);
}

bool EffectDrawer::canDraw(const std::vector<TexturePtr>& textures, const TexturePtr& destination) const {
  // The empty list needs its own test because all_of answers true for it.
  return pipelineState && metalSharedItem()->commandQueue && destination && !textures.empty() &&
         std::all_of(textures.begin(), textures.end(), [](const TexturePtr& t) { return t != nullptr; });
}

bool EffectDrawer::encodeEffectPass(const std::vector<TexturePtr>& textures, const TexturePtr& destination,
                                    bool clear) {
  // A buffer made for an earlier image passes this test too, so the coordinates must be prepared
  // again whenever the image size or the canvas changes.
  if (!canDraw(textures, destination) || !effecTextureBuffer) return false;
  encodePass(textures, destination, nullptr, clear, [&](gpu::RenderCommandEncoder& encoder) {
    encoder.setVertexBuffer(effecTextureBuffer, 0, 2);
    // Starts at 1 because encodePass binds the first texture itself.
    for (size_t i = 1; i < textures.size(); ++i) encoder.setFragmentTexture(textures[i], static_cast<int>(i));
  });
  return true;
}

}  // namespace reelforge

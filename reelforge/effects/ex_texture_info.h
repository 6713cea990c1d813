#pragma once

#include <memory>

#include "platform/core/time.h"
#include "platform/gpu/gpu.h"

namespace reelforge {

// One entry of the effect selector's frame history: small copies of a frame and its mask.
struct ExTextureInfo {
  ExTextureInfo(std::shared_ptr<gpu::Texture> maskTexture, std::shared_ptr<gpu::Texture> frameTexture,
                core::Time frameTime)
      : maskTexture(std::move(maskTexture)), frameTexture(std::move(frameTexture)), frameTime(frameTime) {}

  std::shared_ptr<gpu::Texture> maskTexture;
  std::shared_ptr<gpu::Texture> frameTexture;
  core::Time frameTime;
};

}  // namespace reelforge

#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/image.h"

namespace reelforge {

// Render state shared by every renderer of the process: the render size, the one temporary
// texture of that size, the lookup-table texture of the chosen filter, video or person-mask mode,
// and the loading of AI-effect frames as textures.
//
// The main thread replaces the size, the lookup texture and the mode while frames are drawn on
// the rendering queue; the textures are handed out as references, so a frame keeps what it took.
class MetalResources {
public:
  static std::shared_ptr<MetalResources> sharedInstance();
  MetalResources();

  uint64_t availableLookupIndex = 0;                         // not used
  std::map<std::string, int64_t> dictLookupImageIndexCache;  // not used

  // No image turns the lookup-table pass off.
  void setLookUpImage(const std::optional<gpu::Image>& image);
  std::shared_ptr<gpu::Texture> getLookupTexture() const;
  static std::string getKeyFromFilterCategory(int64_t category, int64_t filter);

  // Stores the size and rebuilds the temporary texture (also for the same size).
  void setRenderSize(core::Size size);
  core::Size getRenderSize() const;
  void createTemporaryTextures();
  void resetAvailableTextureIndex();
  // The next free temporary texture; none once the pool (one texture) is used up in a frame, or
  // when the render size is zero.
  std::shared_ptr<gpu::Texture> getAvailableTemporaryTexture();
  std::vector<std::shared_ptr<gpu::Texture>> temporaryTextures() const;
  uint64_t availableTextureIndex() const;

  void shouldEnableHumanMask(bool enable) { shouldGenerateHumanMask_ = enable; }
  bool shouldGenerateHumanMask() const { return shouldGenerateHumanMask_; }

  // One frame of an AI effect's first or second image sequence: the file named by the sequence
  // name and the frame index (frameNumber modulo frameCount) written with at least four digits,
  // in folder; the name as it stands, else with ".png". None when there is no such image.
  std::shared_ptr<gpu::Texture> getTextureForAiEffectImgSeq1(const std::string& sequenceName, int32_t frameCount,
                                                             int32_t frameNumber, const std::string& folder);
  std::shared_ptr<gpu::Texture> getTextureForAiEffectImgSeq2(const std::string& sequenceName, int32_t frameCount,
                                                             int32_t frameNumber, const std::string& folder);
  // The file path that frame names (without the extension fallback).
  static std::string effectFramePath(const std::string& sequenceName, int32_t frameCount, int32_t frameNumber,
                                     const std::string& folder);

private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<gpu::Texture>> temporaryTextures_{nullptr};
  std::shared_ptr<gpu::Texture> lookupTexture_;
  uint64_t availableTextureIndex_ = 0;
  core::Size renderSize_;
  std::atomic<bool> shouldGenerateHumanMask_{false};
};

// The sizes the effect drawers work with.
class VideoEditingConstants {
public:
  static core::Size videoRenderSize();  // 480 x 270 until the renderer sets it
  static void setVideoRenderSize(core::Size size);
  static core::Size videoDrawSize();  // 360 x 360
  static void setVideoDrawSize(core::Size size);
  // videoRenderSize scaled so that its shorter side is 360; zero for a size without area.
  static core::Size getSmallerRenderSize();

private:
  static core::Size convert(core::Size largeSize, double smallValue);
};

}  // namespace reelforge

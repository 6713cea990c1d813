/*
 * Holds the state that renderers share and turns effect frame names into textures. A new render
 * size resets the pool index and rebuilds the temporary texture; getAvailableTemporaryTexture then
 * hands out pool entries until the index is reset. One mutex guards the size, pool, index and
 * lookup texture, and textures are built outside it. The effect sizes at the end live in
 * file-level variables under a mutex of their own.
 */
#include "reelforge/compositor/metal_resources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "reelforge/compositor/metal_shared_item.h"

namespace reelforge {

std::shared_ptr<MetalResources> MetalResources::sharedInstance() {
  static std::shared_ptr<MetalResources> instance = std::make_shared<MetalResources>();
  return instance;
}

MetalResources::MetalResources() = default;

void MetalResources::setLookUpImage(const std::optional<gpu::Image>& image) {
  // The texture is built before the lock is taken, so a thread asking for the current lookup
  // texture waits only for the pointer swap.
  auto texture = MetalSharedItem::shared()->getTexture(image);
  std::lock_guard lock(mutex_);
  lookupTexture_ = std::move(texture);
}

std::shared_ptr<gpu::Texture> MetalResources::getLookupTexture() const {
  std::lock_guard lock(mutex_);
  return lookupTexture_;
}

std::string MetalResources::getKeyFromFilterCategory(int64_t category, int64_t filter) {
  return fmt::format("category:{}::fliter:{}", category, filter);
}

void MetalResources::setRenderSize(core::Size size) {
  {
    // The inner scope releases the mutex before createTemporaryTextures, which locks it again;
    // std::mutex is not recursive, so calling it with the lock held would hang or worse.
    std::lock_guard lock(mutex_);
    renderSize_ = size;
    availableTextureIndex_ = 0;
  }
  createTemporaryTextures();
}

core::Size MetalResources::getRenderSize() const {
  std::lock_guard lock(mutex_);
  return renderSize_;
}

void MetalResources::createTemporaryTextures() {
  core::Size size = getRenderSize();
  std::vector<std::shared_ptr<gpu::Texture>> made;
  // A size that yields no texture still adds a null entry. The pool then keeps its length of one,
  // and its taker receives null.
  for (size_t i = 0; i < 1; ++i) made.push_back(MetalSharedItem::shared()->getTexture(size));
  std::lock_guard lock(mutex_);
  temporaryTextures_ = std::move(made);
}

void MetalResources::resetAvailableTextureIndex() {
  std::lock_guard lock(mutex_);
  availableTextureIndex_ = 0;
}

std::shared_ptr<gpu::Texture> MetalResources::getAvailableTemporaryTexture() {
  std::lock_guard lock(mutex_);
  // The index moves on with each texture taken and does not wrap, so resetAvailableTextureIndex or
  // a new render size must come before the pool can be used again.
  if (availableTextureIndex_ >= temporaryTextures_.size()) return nullptr;
  return temporaryTextures_[availableTextureIndex_++];
}

std::vector<std::shared_ptr<gpu::Texture>> MetalResources::temporaryTextures() const {
  std::lock_guard lock(mutex_);
  return temporaryTextures_;
}

uint64_t MetalResources::availableTextureIndex() const {
  std::lock_guard lock(mutex_);
  return availableTextureIndex_;
}

std::string MetalResources::effectFramePath(const std::string& sequenceName, int32_t frameCount, int32_t frameNumber,
                                            const std::string& folder) {
  // The modulo loops the sequence: frame 60 of 25 gives index 10 and the name ends in "0010". A
  // count of zero uses the frame number as it is, which also avoids dividing by zero.
  int64_t index = frameCount == 0 ? frameNumber : frameNumber % frameCount;
  std::string digits;
  if (index < 10) {
    digits = fmt::format("000{}", index);
  } else if (index < 100) {
    digits = fmt::format("00{}", index);
  } else if (index < 1000) {
    digits = fmt::format("0{}", index);
  } else {
    digits = fmt::format("{}", index);
  }
  return (std::filesystem::path(folder) / (sequenceName + digits)).string();
}

std::shared_ptr<gpu::Texture> MetalResources::getTextureForAiEffectImgSeq1(const std::string& sequenceName,
                                                                           int32_t frameCount, int32_t frameNumber,
                                                                           const std::string& folder) {
  std::string path = effectFramePath(sequenceName, frameCount, frameNumber, folder);
  auto image = gpu::Image::load(path);
  // The bare name goes first, so a file stored without an extension wins over one with ".png". If
  // both fail, the empty image becomes a null texture.
  if (!image) image = gpu::Image::load(path + ".png");
  return MetalSharedItem::shared()->getTexture(image);
}

std::shared_ptr<gpu::Texture> MetalResources::getTextureForAiEffectImgSeq2(const std::string& sequenceName,
                                                                           int32_t frameCount, int32_t frameNumber,
                                                                           const std::string& folder) {
  // Both sequences follow the same naming rule; they differ only in the arguments the caller
  // passes.
  return getTextureForAiEffectImgSeq1(sequenceName, frameCount, frameNumber, folder);
}

// ---- VideoEditingConstants

namespace {
std::mutex constantsMutex;
core::Size renderSizeValue{480, 270};
core::Size drawSizeValue{360, 360};
}  // namespace

core::Size VideoEditingConstants::videoRenderSize() {
  std::lock_guard lock(constantsMutex);
  return renderSizeValue;
}

void VideoEditingConstants::setVideoRenderSize(core::Size size) {
  std::lock_guard lock(constantsMutex);
  renderSizeValue = size;
}

core::Size VideoEditingConstants::videoDrawSize() {
  std::lock_guard lock(constantsMutex);
  return drawSizeValue;
}

void VideoEditingConstants::setVideoDrawSize(core::Size size) {
  std::lock_guard lock(constantsMutex);
  drawSizeValue = size;
}

core::Size VideoEditingConstants::getSmallerRenderSize() { return convert(videoRenderSize(), 360); }

core::Size VideoEditingConstants::convert(core::Size largeSize, double smallValue) {
  // The ratio is taken from the shorter side. For 1920 x 1080 it is 1080 / 360 = 3, giving 640 x
  // 360; for 480 x 270 it is 0.75, so a small size is scaled up to 640 x 360.
  double ratio = std::min(largeSize.width, largeSize.height) / smallValue;
  // A size without area would divide by zero and hand on infinite or NaN sizes.
  if (!(ratio > 0) || !std::isfinite(ratio)) return {};
  // The shorter side is returned as smallValue itself, free of rounding. A square falls through to
  // the last line and comes out 360 x 360.
  if (largeSize.height < largeSize.width) return {largeSize.width / ratio, smallValue};
  return {smallValue, largeSize.height / ratio};
}

}  // namespace reelforge

/*
 * Brings the picture and its lookup image into BGRA, uploads both as textures, lets the drawer
 * combine them into a texture of the picture's size and reads that back. The drawer stays with the
 * object for later calls; a failed step gives null.
 */
#include "app/services/lookup_thumbnail_filter.h"

#include "platform/core/log.h"
#include "reelforge/compositor/lookup_filter_drawer.h"
#include "reelforge/compositor/metal_shared_item.h"

namespace sonvelle {

namespace {

reelforge::Image asBGRA(const reelforge::Image& image) {
  // An image already in BGRA is handed back itself, without conversion.
  if (!image || image->format() == media::PixelFormat::BGRA32) return image;
  return reelforge::convertImage(*image, media::PixelFormat::BGRA32);
}

}  // namespace

reelforge::Image LookupThumbnailFilter::filter(const reelforge::Image& picture, const reelforge::Image& lookup) {
  auto item = reelforge::MetalSharedItem::shared();
  // Tested before the drawer is made, so without a GPU device none is created.
  if (!picture || !lookup || !item->device) return nullptr;
  if (!drawer_) drawer_ = reelforge::LookupFilterDrawer::create();
  auto input = item->getTexture(gpu::Image{asBGRA(picture), 1.0});
  auto lookupTexture = item->getTexture(gpu::Image{asBGRA(lookup), 1.0});
  if (!input || !lookupTexture) {
    core::log("LookupThumbnailFilter => the lookup image could not be made into a GPU input");
    return nullptr;
  }
  auto output = item->getTexture(core::Size{double(picture->width()), double(picture->height())});
  if (!output) return nullptr;
  drawer_->doFilter(drawer_->vertexData.data(), drawer_->textureData.data(), true, input, lookupTexture, output);
  auto result = item->image(output);
  return result ? result->pixels : nullptr;
}

}  // namespace sonvelle

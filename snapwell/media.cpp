/*
 * Wraps a picked library asset together with the photo or video fetched for it. The factories with
 * a second argument build on the one that takes only the asset. Type, identifier and video checks
 * are read from that asset, with fallbacks when it is null, while photos pass through upright
 * before they are handed out.
 */
#include "snapwell/media.h"

#include "platform/media/asset.h"
#include "snapwell/bundle_image.h"
#include "snapwell/media_model.h"

namespace snapwell {

namespace {

// Null and already upright images come back unchanged, so only a rotated photo costs a redraw.
std::shared_ptr<ui::Image> upright(std::shared_ptr<ui::Image> image) {
  if (!image || image->imageOrientation() == ui::ImageOrientation::Up) return image;
  return scaleAndRotate(*image);
}

}  // namespace

std::shared_ptr<Media> Media::initMediaWithPHAsset(photos::AssetPtr asset) {
  auto media = std::make_shared<Media>();
  media->mediaAsset = std::move(asset);
  return media;
}

// The image is stored as it came; getMediaImage turns it upright later. A bare nullptr as second
// argument would be ambiguous with the video overload.
std::shared_ptr<Media> Media::initMediaWithPHAsset(photos::AssetPtr asset, std::shared_ptr<ui::Image> image) {
  auto media = initMediaWithPHAsset(std::move(asset));
  media->imageMain = std::move(image);
  return media;
}

std::shared_ptr<Media> Media::initMediaWithPHAsset(photos::AssetPtr asset, std::shared_ptr<media::Asset> video) {
  auto media = initMediaWithPHAsset(std::move(asset));
  media->avVideoAsset = std::move(video);
  return media;
}

long Media::getMediaType() const { return mediaAsset ? static_cast<long>(mediaAsset->mediaType) : 0; }

std::string Media::getMediaIdentifier() const { return mediaAsset ? mediaAsset->localIdentifier : std::string(); }

std::shared_ptr<ui::Image> Media::getMediaImage() {
  // The result is stored back, so later calls reuse the redrawn photo.
  imageMain = upright(std::move(imageMain));
  return imageMain;
}

void Media::setImage(std::shared_ptr<ui::Image> image) { imageMain = upright(std::move(image)); }

bool Media::isVideoTypeSlowMo() const {
  // Type 2 implies a non-null asset, so the test order protects the dereference.
  return getMediaType() == 2 && (mediaAsset->mediaSubtypes & photos::kAssetMediaSubtypeVideoHighFrameRate) != 0;
}

bool Media::isVideo4k() const { return mediaAsset && isAsset4k(*mediaAsset); }

}  // namespace snapwell

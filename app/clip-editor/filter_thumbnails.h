#pragma once

#include <cstdint>

#include "app/services/lookup_thumbnail_filter.h"
#include "reelforge/model/image.h"

namespace sonvelle {

// The pictures of the filter strip: the clip's thumbnail at a 60-point short side, drawn through
// each lookup image on the GPU.
class FilterThumbnails {
public:
  // Drops both pictures and the GPU filter, then scales `clipThumbnail` (the record's) down.
  void reinit(const reelforge::Image& clipThumbnail);
  // The thumbnail of a row of `category`: a glitch row shows its preview picture itself; a
  // lookup row the clip drawn through `image`, the plain clip when it cannot be drawn; null
  // without a clip thumbnail.
  reelforge::Image thumbnail(int64_t category, int64_t row, const reelforge::Image& image);

  const reelforge::Image& originalImage() const { return originalImage_; }
  const reelforge::Image& imgThumbnail() const { return imgThumbnail_; }

private:
  reelforge::Image originalImage_;
  reelforge::Image imgThumbnail_;
  std::unique_ptr<LookupThumbnailFilter> tempLookupFilter_;
};

}  // namespace sonvelle

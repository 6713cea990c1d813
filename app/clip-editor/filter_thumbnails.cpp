/*
 * Scales the clip's picture once and draws that small copy through the lookup image of each row
 * asked for. reinit comes first: until it has been given a usable picture, lookup rows get null.
 * Later calls to thumbnail share the scaled copy and one filter, so a new clip needs another
 * reinit.
 */
#include "app/clip-editor/filter_thumbnails.h"

#include "app/clip-editor/filter_naming.h"
#include "app/services/snvl_data_controller.h"
#include "platform/core/log.h"
#include "platform/media/pixel_buffer.h"

namespace sonvelle {

void FilterThumbnails::reinit(const reelforge::Image& clipThumbnail) {
  originalImage_ = nullptr;
  imgThumbnail_ = nullptr;
  tempLookupFilter_ = std::make_unique<LookupThumbnailFilter>();
  originalImage_ = clipThumbnail;
  if (!originalImage_ || originalImage_->width() <= 0 || originalImage_->height() <= 0) return;
  double width = originalImage_->width();
  double height = originalImage_->height();
  core::Size box{60, 60};
  // The short side stays 60 and the long side follows the ratio: 160 x 90 gives 60 * 160 / 90 =
  // 106.67 by 60.
  if (width > height) box.width = 60 * width / height;
  if (height > width) box.height = 60 * height / width;
  imgThumbnail_ = SNVLDataController::imageResize(originalImage_, box);
}

reelforge::Image FilterThumbnails::thumbnail(int64_t category, int64_t row, const reelforge::Image& image) {
  if (category == kGlitchCategory) return image;
  if (!imgThumbnail_) return nullptr;
  if (!image) return imgThumbnail_;
  if (!tempLookupFilter_) tempLookupFilter_ = std::make_unique<LookupThumbnailFilter>();
  auto filtered = tempLookupFilter_->filter(imgThumbnail_, image);
  if (!filtered) {
    core::log("Filter Image => Failed {} {}", category, row);
    return imgThumbnail_;
  }
  core::log("Filter Image => New {} {}", category, row);
  return filtered;
}

}  // namespace sonvelle

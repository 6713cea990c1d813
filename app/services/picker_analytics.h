#pragma once

#include <cstdint>
#include <memory>

#include "app/services/picker_photo_library.h"

namespace sonvelle {

// One "Picker information" report: the size of the photo library. Made, used once, dropped.
class PickerAnalytics {
public:
  explicit PickerAnalytics(std::shared_ptr<PickerPhotoLibrary> library = defaultLibrary());
  // Sends nothing unless access is fully authorised.
  void sendPickerEvents();
  int64_t getTotalPhotosCount();
  int64_t getTotalVideosCount();
  int64_t getTotalAlbumCount();

  static std::shared_ptr<PickerPhotoLibrary> defaultLibrary();
  static void setDefaultLibrary(std::shared_ptr<PickerPhotoLibrary> library);

private:
  std::shared_ptr<PickerPhotoLibrary> library_;
};

}  // namespace sonvelle

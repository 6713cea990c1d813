/*
 * Converts the filtered pixel buffer that the shared data controller returns for a clip into an
 * image, passing null through.
 */
#include "app/shell/project_thumbnail.h"

#include "app/services/player_frame_source.h"
#include "app/services/snvl_data_controller.h"

namespace sonvelle {

std::shared_ptr<ui::Image> filteredThumbnailImage(const std::shared_ptr<reelforge::VideoProperty>& clip) {
  if (!clip) return nullptr;
  return imageFromPixelBuffer(SNVLDataController::sharedInstance()->getFilteredThumbnailFor(clip));
}

}  // namespace sonvelle

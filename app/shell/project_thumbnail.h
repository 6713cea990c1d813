#pragma once

#include <memory>

#include "platform/ui/image.h"
#include "reelforge/model/video_property.h"

namespace sonvelle {

// The clip's filtered thumbnail as the home screen shows it (the facade makes and keeps it on
// first request); null for no clip or when no frame can be made.
std::shared_ptr<ui::Image> filteredThumbnailImage(const std::shared_ptr<reelforge::VideoProperty>& clip);

}  // namespace sonvelle

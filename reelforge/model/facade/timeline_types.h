#pragma once

#include <memory>

#include "reelforge/model/core_data.h"
#include "reelforge/model/media_property.h"
#include "reelforge/model/music_property.h"
#include "reelforge/model/image_property.h"
#include "reelforge/model/theme_property.h"
#include "reelforge/model/transition_property.h"
#include "reelforge/model/video_composition_property.h"
#include "reelforge/model/video_property.h"

// The handles by which the facade passes timeline records.
namespace reelforge {
using MediaPropertyPtr = std::shared_ptr<MediaProperty>;
using VideoPropertyPtr = std::shared_ptr<VideoProperty>;
using ImagePropertyPtr = std::shared_ptr<ImageProperty>;
using MusicPropertyPtr = std::shared_ptr<MusicProperty>;
using TransitionPropertyPtr = std::shared_ptr<TransitionProperty>;
using ThemePropertyPtr = std::shared_ptr<ThemeProperty>;
}  // namespace reelforge

#pragma once

#include <array>
#include <cstdint>

#include "platform/core/geometry.h"

namespace reelforge {

// Per-track record of a compositing instruction: which composition track carries a source, where
// its quad lies and which clip of the timeline it comes from. A zeroed record stands for no track.
struct TrackInfo {
  int32_t trackId = 0;
  core::Size trackNaturalSize{};
  std::array<float, 8> vertexData{};   // four (x, y) corners, -1...1, triangle-strip order
  std::array<float, 8> textureData{};  // the matching texture coordinates, 0...1
  bool isPortrait = false;
  int64_t trackOrientation = 0;
  bool isFilterApplied = false;
  int64_t intFilterCategory = 0;
  int64_t intFilter = 0;
  bool isGlitchFilterApplied = false;
  int64_t intGlitchFilter = 0;
  bool isAIEffectApplied = false;
  int64_t intAIEffect = 0;
  bool hasKanbanEffect = false;
  double kanbanScaleStart = 0;
  double kanbanScaleChange = 0;
  core::Point kanbanTranslationStart{};
  core::Point kanbanTranslationEnd{};
  int64_t intIndex = 0;  // index of the clip's record in the timeline store
  bool isReverseVideo = false;

  friend bool operator==(const TrackInfo&, const TrackInfo&) = default;
};

}  // namespace reelforge

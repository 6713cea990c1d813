#pragma once

#include <cstdint>

namespace sonvelle {

// What the effect picker reports. Every operation is optional: the defaults do nothing.
class EffectCVDelegate {
public:
  virtual ~EffectCVDelegate() = default;
  // A hold began on a usable tile of `row`.
  virtual void startFilterSelectionWithIntIndex(int64_t /*row*/) {}
  // The hold that began on `row` ended.
  virtual void endFilterSelectionWithIntIndex(int64_t /*row*/) {}
  // After a reset: clear the timeline's bands / redraw the player's picture.
  virtual void resetTimeline() {}
  virtual void updatePlayerThumb() {}
};

}  // namespace sonvelle

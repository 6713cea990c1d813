#pragma once

#include <memory>
#include <string>

#include "reelforge/effects/effect_model.h"

namespace reelforge {

// The one callback from the library into the app: an AI effect's display name to where its
// frame sequences lie. The app's effect catalogue implements it; the facade holds it weakly.
class AIEffectsDownloadDelegate {
public:
  virtual ~AIEffectsDownloadDelegate() = default;
  // Null when the app does not know the effect. Only reads the catalogue in memory.
  virtual std::shared_ptr<EffectModel> getImageUrl(const std::string& effectName) = 0;
};

}  // namespace reelforge

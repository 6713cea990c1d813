#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/geometry.h"

namespace sonvelle {

// What the save and share events read of the app's editing facade.
class SaveEventsSource {
public:
  virtual ~SaveEventsSource() = default;
  struct ActiveClip {
    std::optional<double> sourceAssetSeconds;  // none without a source asset
    int64_t intFilter = 0;
  };
  virtual int64_t getMusicPropertyCount() = 0;
  virtual core::Size getRenderSize() = 0;
  // Seconds of the current composition; none without one.
  virtual std::optional<double> compositionSeconds() = 0;
  virtual std::optional<ActiveClip> activeClip() = 0;
};

// Tests: answers whatever the fields hold.
class FakeSaveEventsSource : public SaveEventsSource {
public:
  int64_t getMusicPropertyCount() override { return musicCount; }
  core::Size getRenderSize() override { return renderSize; }
  std::optional<double> compositionSeconds() override { return composition; }
  std::optional<ActiveClip> activeClip() override { return clip; }

  int64_t musicCount = 0;
  core::Size renderSize;
  std::optional<double> composition;
  std::optional<ActiveClip> clip;
};

}  // namespace sonvelle

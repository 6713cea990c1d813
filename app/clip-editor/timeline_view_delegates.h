#pragma once

#include <functional>

#include "platform/core/time.h"

namespace sonvelle {

// The clip editor as the effect timeline sees it. The callbacks run before the call returns.
class TimelineViewDelegate {
public:
  virtual ~TimelineViewDelegate() = default;
  virtual void pausePlayer() = 0;
  // YES when the clip's trim changed since the editor was last asked.
  virtual void isVideoTrimmedWithCompletion(const std::function<void(bool)>& completion) = 0;
  virtual void getPlayerCurrentTimeWithCompletion(const std::function<void(core::Time)>& completion) = 0;
  virtual void setPlayerSeekTimeToTime(core::Time time) = 0;
  // The time now shown: player progress reports before it are ignored.
  virtual void updateLastflPlayerTimeofScrollWithFlPlayerTime(double seconds) = 0;
};

// The AI-effect panel's reset button follows whether the timeline shows any band.
class TimelineViewDelegate2 {
public:
  virtual ~TimelineViewDelegate2() = default;
  virtual void activateResetButton() = 0;
  virtual void deactivateResetButton() = 0;
};

}  // namespace sonvelle

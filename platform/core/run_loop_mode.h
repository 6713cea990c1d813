#pragma once

#include <functional>
#include <memory>

#include "platform/core/timer.h"

namespace core {

// The main run loop's mode. While a scroll view tracks a finger the loop is in its tracking
// mode; timers of the default mode hold their beats until every tracking has ended (nested
// scroll views each begin and end once), then fire once and go on at their cadence. Plain
// Timer::scheduled timers run in every mode.
enum class RunLoopMode { Default, Tracking };

RunLoopMode currentRunLoopMode();
void beginRunLoopTracking();
void endRunLoopTracking();  // more ends than begins are ignored

// A timer of the default mode (what a timer added to the main run loop's default mode is).
std::shared_ptr<Timer> scheduledTimerInDefaultMode(double interval, bool repeats, std::function<void(Timer&)> block);

}  // namespace core

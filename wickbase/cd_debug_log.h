#pragma once

#include <atomic>
#include <string_view>

#include "platform/core/log.h"

namespace wickbase {

// The framework's own debug lines; the app switches them off at launch.
class CDDebugLog {
public:
  static void setEnabled(bool enabled) { enabled_.store(enabled); }
  static bool isEnabled() { return enabled_.load(); }
  static void setDebugModeOn(bool on) { setEnabled(on); }
  // The framework's usage tracking lines (switched apart from the debug lines).
  static void setTrackingModeOn(bool on) { tracking_.store(on); }
  static bool isTrackingModeOn() { return tracking_.load(); }
  static void log(std::string_view line) {
    if (isEnabled()) core::logLine(line);
  }
  static void track(std::string_view line) {
    if (isTrackingModeOn()) core::logLine(line);
  }

private:
  static inline std::atomic<bool> enabled_{true};
  static inline std::atomic<bool> tracking_{true};
};

}  // namespace wickbase

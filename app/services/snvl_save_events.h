#pragma once

#include <memory>
#include <string>

#include "app/services/mrw_base_analytics.h"
#include "app/services/save_events_source.h"

namespace sonvelle {

// "Saved" and "Shared" events with their running counters ("TOTAL_VIDEO_SAVED",
// "TOTAL_VIDEO_SHARED" in the user defaults).
class SNVLSaveEvents : public MRWBaseAnalytics {
public:
  static void fireSavedEvent();
  static void fireShareEventForDestination(const std::string& destination);

  static std::string getSaveCountString();   // increments the counter
  static std::string getShareCountString();  // increments the counter
  static std::string getVideoDurationString();
  static std::string getVideoTrimmedString();
  static std::string getFilteredUsedBoolAsString();
  static std::string getResolutionString();
  static std::string getMusicCountString();

  // Where the values come from: SNVLDataController unless a test sets another; null reads as
  // no composition, no clip and no music.
  static void setSource(std::shared_ptr<SaveEventsSource> source);
  static std::shared_ptr<SaveEventsSource> source();
};

}  // namespace sonvelle

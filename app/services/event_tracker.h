#pragma once

#include <memory>
#include <string>

#include "app/services/analytics_client.h"

namespace sonvelle {

// The one door every analytics event passes through: names and attribute texts are
// normalised here so every screen reports alike.
class EventTracker {
public:
  static void tagEvent(const std::string& name);
  static void tagEvent(const std::string& name, const EventAttributes& attributes);
  // The value only reaches the log (as whole hundredths).
  static void tagEvent(const std::string& name, const EventAttributes& attributes, double customerValueIncrease);
  // "screen_view" with "screen_name", sent as given.
  static void tagScreen(const std::string& screenName);
  static EventAttributes getModifiedDictionaryForAttributes(const EventAttributes& attributes);

  // Blanks become "_"; nothing is cut.
  static std::string normalisedName(const std::string& name);

  // The analytics service events go to (a JSON-lines file by default).
  static std::shared_ptr<AnalyticsClient> client();
  static void setClient(std::shared_ptr<AnalyticsClient> client);
};

}  // namespace sonvelle

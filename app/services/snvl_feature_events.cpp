/*
 * Sends a "feature used" event tagged with the screen and feature names; an absent name leaves out
 * its key, while an empty one is still sent.
 */
#include "app/services/snvl_feature_events.h"

#include "app/services/event_catalogue.h"
#include "app/services/event_tracker.h"

namespace sonvelle {

void SNVLFeatureEvents::fireEventForScreenName(const std::optional<std::string>& screenName,
                                               const std::optional<std::string>& featureName) {
  EventAttributes attributes;
  if (screenName) attributes[events::kKeyScreenName] = *screenName;
  if (featureName) attributes[events::kKeyFeatureName] = *featureName;
  EventTracker::tagEvent(events::kFeatureUsed, attributes);
}

}  // namespace sonvelle

#pragma once

#include <optional>
#include <string>

#include "app/services/mrw_base_analytics.h"

namespace sonvelle {

// "Feature used" events.
class SNVLFeatureEvents : public MRWBaseAnalytics {
public:
  // A missing argument leaves its key out.
  static void fireEventForScreenName(const std::optional<std::string>& screenName,
                                     const std::optional<std::string>& featureName);
};

}  // namespace sonvelle

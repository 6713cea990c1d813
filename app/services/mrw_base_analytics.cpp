/*
 * Sorts durations into a few fixed texts by whole minutes, cutting off the seconds: a video of 359
 * seconds is "0~5 Min", one of 360 is "5~10 Min".
 */
#include "app/services/mrw_base_analytics.h"

#include <cmath>

namespace sonvelle {

// Minutes stay doubles so that huge or infinite durations compare without a cast.
std::string MRWBaseAnalytics::getVideoDurationAsString(double seconds) {
  if (std::isnan(seconds)) return "";
  double minutes = std::trunc(seconds / 60);
  if (minutes < 6) return "0~5 Min";
  if (minutes < 11) return "5~10 Min";
  if (minutes < 31) return "10~30 Min";
  return "30+ Min";
}

// Uses its own limits: 179 seconds gives "0~2 Min" and 180 gives "2~5 Min".
std::string MRWBaseAnalytics::getMusicDurationAsString(double seconds) {
  double minutes = std::isnan(seconds) ? 0 : std::trunc(seconds / 60);
  if (minutes < 3) return "0~2 Min";
  if (minutes < 6) return "2~5 Min";
  if (minutes < 11) return "5~10 Min";
  return "10+ Min";
}

std::string MRWBaseAnalytics::getIntNumberAsString(int64_t number) { return std::to_string(number); }

}  // namespace sonvelle

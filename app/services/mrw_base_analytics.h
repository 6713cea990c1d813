#pragma once

#include <cstdint>
#include <string>

namespace sonvelle {

// Texts shared by the event helpers: duration buckets and numbers.
class MRWBaseAnalytics {
public:
  // "" for NaN, else "0~5 Min", "5~10 Min", "10~30 Min" or "30+ Min" by whole minutes.
  static std::string getVideoDurationAsString(double seconds);
  // NaN counts as 0 minutes; "0~2 Min", "2~5 Min", "5~10 Min" or "10+ Min".
  static std::string getMusicDurationAsString(double seconds);
  static std::string getIntNumberAsString(int64_t number);
};

}  // namespace sonvelle

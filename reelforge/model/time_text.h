#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/date.h"
#include "platform/core/time.h"
#include "platform/core/url.h"

namespace reelforge {

// The saved text of a time: "%02d:%02d:%02d:%d" (hours, minutes, seconds, nanoseconds), every
// field carrying the sign of the time. The fields are computed from value and timescale in
// integers, so a time of whole milliseconds reads back unchanged however often it is saved.
// The invalid, infinite and indefinite times are written as words that read back as themselves.
std::string stringFromCMTime(core::Time time);
// Reads hours, minutes, seconds and nanoseconds; the result keeps whole milliseconds
// (timescale 1000), or whole seconds (timescale 1) when the milliseconds are exactly -1.
core::Time parseTimecodeStringIntoCMTime(std::string_view text);
// Start and duration joined by "#".
std::string stringFromCMTimeRange(core::TimeRange range);
core::TimeRange parseTimecodeStringIntoCMTimeRange(std::string_view text);

class TaskUtils {
public:
  // hours * 3600 + minutes * 60 + seconds in wrap-around 64-bit arithmetic.
  static uint64_t totalSecondsForHours(uint64_t hours, uint64_t minutes, uint64_t seconds);
  static core::Time convertSecondsMilliseconds(int64_t seconds, int64_t milliseconds);
  // The text, or its first limit - 3 code points followed by "..".
  static std::string appendDotAndTruncateTextIfExceedsCharacterLimit(int32_t limit, std::string_view text);
  // YES only when the asset at the file URL is readable, playable, exportable and composable.
  static bool canGenerateValidAVAssetUsing(const core::URL& url);
};

class DateFormatting {
public:
  static std::string daySuffixForDate(core::Date date);  // "st", "nd", "rd" or "th"
  static std::string toFormattedString(core::Date date, std::string_view format);
  static std::string toFormattedString(core::Date date);  // "Mar 1st 2024"
};

}  // namespace reelforge

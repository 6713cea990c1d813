#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/date.h"

namespace sonvelle {

// Units by number: 0 hour, 1 minute, 2 second, 3 day, 4 week, 5 month, larger: year.
using DateUnit = int64_t;

// Date texts and calendar counts in one time zone (local unless switched to UTC).
class DateManager {
public:
  static DateManager& sharedInstance();  // "yyyy-MM-dd HH:mm:ss VV"
  explicit DateManager(std::string parseFormat = "yyyy-MM-dd HH:mm:ss VV") : format_(std::move(parseFormat)) {}

  void switchToUTC() { zone_ = core::TimeZone::UTC; }
  void switchToLocal() { zone_ = core::TimeZone::Local; }

  std::string stringValue(core::Date date) const;
  std::optional<core::Date> dateValue(const std::string& text) const;
  // The current moment at the format's precision (printed and read back).
  core::Date now() const;
  core::Date dayAfter(int64_t days) const;
  core::Date dateByAdding(DateUnit unit, int64_t value) const;
  core::Date tomorrow() const;  // the next first of a month after now
  // Whole units from the start of the unit's period holding `date` to the one holding now.
  int64_t countFrom(DateUnit unit, core::Date date) const;
  int64_t countTo(DateUnit unit, core::Date date) const { return -countFrom(unit, date); }
  // "Today", "Tomorrow", "Yesterday", "3 Days", "1 Week", "2 Months", "1 Year"...
  std::string readableFormat(core::Date date) const;

private:
  std::string format_;
  core::TimeZone zone_ = core::TimeZone::Local;
};

}  // namespace sonvelle

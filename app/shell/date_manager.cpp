/*
 * Prints and reads date texts, moves dates by units and counts units between dates, in the zone
 * the manager is set to. Calendar work goes through three helpers: fieldsOf splits a date,
 * addMonths moves it by months, and difference counts by repeated addMonths. Hours to weeks are
 * fixed lengths in seconds, while months and years follow the calendar. Most methods start from
 * now(), which has whole seconds.
 */
#include "app/shell/date_manager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"

namespace sonvelle {

namespace {

constexpr double kDay = 86400;

core::DateComponents fieldsOf(core::Date date, core::TimeZone zone) {
  return core::components(date, zone).value_or(core::DateComponents{});
}

// `date` moved by whole months and years on the calendar (the day clamps at the month's end).
core::Date addMonths(core::Date date, int64_t months, core::TimeZone zone) {
  // Months are counted from year 0 so that one division handles the carry. 31 January 2024 plus 1
  // gives 24289, which is year 2024 with remainder 1, so February; the day then clamps to 29.
  auto c = fieldsOf(date, zone);
  int64_t total = int64_t(c.year) * 12 + (c.month - 1) + months;
  c.year = int(total / 12);
  c.month = int(total % 12) + 1;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
  int last = kDays[c.month - 1] + (c.month == 2 && leap ? 1 : 0);
  if (c.day > last) c.day = last;
  // If the fields make no date, the input comes back unmoved.
  return core::dateFromComponents(c, zone).value_or(date);
}

struct Difference {
  int64_t years = 0, months = 0, weeks = 0, days = 0;
};

// The calendar difference from `from` to `to` (negative when `to` is earlier).
Difference difference(core::Date from, core::Date to, core::TimeZone zone) {
  // The count below works forwards only, so an earlier `to` is swapped in and the signs are turned
  // at the end.
  bool ahead = to < from;
  if (ahead) std::swap(from, to);
  Difference d;
  // Each step is measured from the original date, not from the last step, so clamping does not
  // pile up: 31 January plus 2 months is 31 March, not 29.
  int64_t months = 0;
  while (addMonths(from, months + 1, zone) <= to) ++months;
  d.years = months / 12;
  d.months = months % 12;
  // What is left after the whole months, in full 24-hour days; a part of a day is dropped.
  int64_t days = int64_t(std::floor(to.timeIntervalSince(addMonths(from, months, zone)) / kDay));
  d.weeks = days / 7;
  d.days = days % 7;
  if (ahead) d = {-d.years, -d.months, -d.weeks, -d.days};
  return d;
}

std::string counted(int64_t n, const char* one, const char* many) {
  int64_t a = std::llabs(n);
  return std::to_string(a) + " " + (a == 1 ? one : many);
}

}  // namespace

DateManager& DateManager::sharedInstance() {
  static DateManager manager;
  return manager;
}

std::string DateManager::stringValue(core::Date date) const {
  auto c = fieldsOf(date, zone_);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return std::string(text) + " " + core::zoneIdentifier(zone_);
}

// All seven fields must be read, and the zone must be UTC, GMT or the local zone's own identifier;
// other zones give nullopt. The width of 63 leaves room for the terminating zero in the buffer.
std::optional<core::Date> DateManager::dateValue(const std::string& text) const {
  core::DateComponents c;
  char zone[64] = {};
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %63s", &c.year, &c.month, &c.day, &c.hour, &c.minute,
                  &c.second, zone) != 7)
    return std::nullopt;
  std::string id = zone;
  core::TimeZone tz = id == "UTC" || id == "GMT" ? core::TimeZone::UTC : core::TimeZone::Local;
  if (tz == core::TimeZone::Local && id != core::zoneIdentifier(core::TimeZone::Local)) return std::nullopt;
  return core::dateFromComponents(c, tz);
}

core::Date DateManager::now() const { return dateValue(stringValue(core::Date::now())).value_or(core::Date::now()); }

// Adds 86400 seconds a day, so the clock time can shift when daylight saving changes in between.
core::Date DateManager::dayAfter(int64_t days) const { return now().addingTimeInterval(double(days) * kDay); }

core::Date DateManager::dateByAdding(DateUnit unit, int64_t value) const {
  switch (unit) {
    case 0:
      return now().addingTimeInterval(double(value) * 3600);
    case 1:
      return now().addingTimeInterval(double(value) * 60);
    case 2:
      return now().addingTimeInterval(double(value));
    case 3:
      return dayAfter(value);
    case 4:
      return now().addingTimeInterval(double(value) * 7 * kDay);
    case 5:
      // Months and years need the calendar because their length varies; a year is moved as 12
      // months.
      return addMonths(now(), value, zone_);
    default:
      return addMonths(now(), value * 12, zone_);
  }
}

core::Date DateManager::tomorrow() const {
  // Going to the first of this month before adding one keeps the day from clamping: from 17 May
  // the result is 1 June at midnight.
  auto c = fieldsOf(now(), zone_);
  c.day = 1;
  c.hour = c.minute = c.second = 0;
  c.fraction = 0;
  return addMonths(core::dateFromComponents(c, zone_).value_or(now()), 1, zone_);
}

int64_t DateManager::countFrom(DateUnit unit, core::Date date) const {
  // The start of the period holding each date, then whole periods between them.
  auto start = [&](core::Date d) {
    auto c = fieldsOf(d, zone_);
    c.fraction = 0;
    // Fields smaller than the unit are cleared: days and larger lose the clock time, months and
    // larger the day, years the month too. Seconds lose just the fraction.
    if (unit >= 3) c.hour = c.minute = c.second = 0;
    if (unit == 1) c.second = 0;
    if (unit == 0) c.minute = c.second = 0;
    if (unit >= 5) c.day = 1;
    if (unit > 5) c.month = 1;
    auto begun = core::dateFromComponents(c, zone_).value_or(d);
    // Steps back to the day whose weekday number is 1, the first of the week.
    if (unit == 4) begun = begun.addingTimeInterval(-double(fieldsOf(begun, zone_).weekday - 1) * kDay);
    return begun;
  };
  core::Date a = start(date), b = start(now());
  if (unit >= 5) {
    // Both dates are period starts here, so 20 January to 3 March is measured from 1 January to 1
    // March and gives 2.
    auto d = difference(a, b, zone_);
    return unit == 5 ? d.years * 12 + d.months : d.years;
  }
  static constexpr double kSeconds[] = {3600, 60, 1, kDay, 7 * kDay};
  // Rounding absorbs daylight saving: a day of 23 hours is 0.96 of kDay and still counts as 1.
  return int64_t(std::llround(b.timeIntervalSince(a) / kSeconds[unit]));
}

std::string DateManager::readableFormat(core::Date date) const {
  // Past dates come out positive and future ones negative. The largest unit that is not zero wins
  // and the rest is dropped, so 9 days ago reads "1 Week".
  Difference d = difference(date, core::Date::now(), zone_);
  if (d.years != 0) return counted(d.years, "Year", "Years");
  if (d.months != 0) return counted(d.months, "Month", "Months");
  if (d.weeks != 0) return counted(d.weeks, "Week", "Weeks");
  if (d.days == 0) return "Today";
  if (std::llabs(d.days) == 1) return d.days < 0 ? "Tomorrow" : "Yesterday";
  return counted(d.days, "Day", "Days");
}

}  // namespace sonvelle

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Wall-clock time: seconds since 1970-01-01 00:00:00 UTC. Dates are not core::Clock time;
// now() can be replaced for tests.
struct Date {
  double timeIntervalSince1970 = 0;

  static Date now();
  static Date fromTimeIntervalSince1970(double seconds) { return Date{seconds}; }
  // Replaces now() (tests); an empty function restores the system clock.
  static void setNowProvider(std::function<double()> provider);

  double timeIntervalSince(Date other) const { return timeIntervalSince1970 - other.timeIntervalSince1970; }
  Date addingTimeInterval(double seconds) const { return Date{timeIntervalSince1970 + seconds}; }
  friend auto operator<=>(const Date&, const Date&) = default;
};

enum class TimeZone { Local, UTC };

// Calendar fields of a date in a time zone (Gregorian). weekday: 1 Sunday ... 7 Saturday;
// weekOfMonth: 1 for the week (Sunday first) that holds the 1st of the month.
struct DateComponents {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  double fraction = 0;  // of a second, [0, 1)
  int weekday = 5, weekOfMonth = 1;
  int utcOffsetSeconds = 0;  // of the zone at that date
};
std::optional<DateComponents> components(Date date, TimeZone zone = TimeZone::Local);
// From year, month, day, hour, minute, second, fraction (out-of-range fields carry over, as
// mktime does). nullopt when no such time exists.
std::optional<Date> dateFromComponents(const DateComponents& c, TimeZone zone = TimeZone::Local);
// The zone's identifier: "UTC", or the local zone's name (TZ, /etc/timezone, /etc/localtime).
std::string zoneIdentifier(TimeZone zone);

// Pattern letters: y (yy two digits, else full year), M (M, MM, MMM "Jan", MMMM "January"),
// d, H (0-23), h (1-12), m, s, S (fraction digits), a ("AM"/"PM"), E (EEE "Mon",
// EEEE "Monday"), VV (zone identifier), Z ("+0100"), ZZZZZ ("+01:00", "Z" for UTC). Text in
// single quotes is literal ('' is a quote); ASCII letters outside this set are copied as they
// are. "" for a date that cannot be shown (NaN, out of range).
std::string format(Date date, std::string_view pattern, TimeZone zone = TimeZone::Local);
// The inverse of format() for the same pattern letters (names in English, case-insensitive).
// A zone in the text (VV: "UTC", "GMT", the local identifier; Z: an offset) overrides `zone`.
// nullopt when the text does not match the pattern completely.
std::optional<Date> parse(std::string_view text, std::string_view pattern, TimeZone zone = TimeZone::Local);

// "2024-03-05T10:20:30Z", with optional fraction and +hh:mm offset.
std::optional<Date> parseISO8601(std::string_view text);
std::string formatISO8601(Date date);  // UTC, "yyyy-MM-ddTHH:mm:ssZ" (fraction kept when present)

}  // namespace core

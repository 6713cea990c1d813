/*
 * Converts between seconds since 1970, calendar fields and text. Formatting and parsing share
 * tokenize(), which turns a pattern into letter runs and literals, so both read a pattern in the
 * same way; the calendar arithmetic is left to the C library through std::tm. Parsing collects
 * fields first, then validates them by a round trip through UTC before it applies an offset or
 * zone. The ISO 8601 reader works on fixed positions and needs no pattern.
 */
#include "platform/core/date.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <cmath>
#include <ctime>
#include <mutex>

#include <fmt/format.h>

namespace core {
namespace {

// The mutex and the provider are built on first use, so they exist even when called from another
// file's static initialisers.
std::mutex& nowMutex() {
  static std::mutex m;
  return m;
}
std::function<double()>& nowProvider() {
  static std::function<double()> p;
  return p;
}

const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width is a minimum and does not count the sign: 7 at width 2 gives "07", 2024 at width 1
// stays "2024", and -5 at width 3 gives "-005".
std::string pad(long v, size_t width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  while (s.size() < width) s.insert(s.begin(), '0');
  return v < 0 ? "-" + s : s;
}

}  // namespace

Date Date::now() {
  {
    std::lock_guard lock(nowMutex());
    // The provider runs with the mutex held, so it must not call Date::now() or setNowProvider()
    // itself.
    if (nowProvider()) return Date{nowProvider()()};
  }
  auto t = std::chrono::system_clock::now().time_since_epoch();
  return Date{std::chrono::duration<double>(t).count()};
}

void Date::setNowProvider(std::function<double()> provider) {
  std::lock_guard lock(nowMutex());
  nowProvider() = std::move(provider);
}

namespace {

bool toTm(Date date, TimeZone zone, std::tm& tm, double& fraction) {
  double t = date.timeIntervalSince1970;
  // Tested before the cast below, since converting NaN or a value outside the range of time_t is
  // undefined.
  if (!std::isfinite(t) || std::fabs(t) > 1e14) return false;
  // Rounding down keeps the fraction from being negative before 1970: -0.25 becomes second -1 plus
  // 0.75.
  double whole = std::floor(t);
  fraction = t - whole;
  std::time_t tt = std::time_t(whole);
  return zone == TimeZone::UTC ? gmtime_r(&tt, &tm) != nullptr : localtime_r(&tt, &tm) != nullptr;
}

// Works on the absolute value so that the sign is written once: -19800 is 5 hours 30 minutes and
// gives "-05:30" with a colon. Leftover seconds are dropped.
std::string offsetText(long seconds, bool colon, bool zForZero) {
  if (seconds == 0 && zForZero) return "Z";
  char sign = seconds < 0 ? '-' : '+';
  long a = seconds < 0 ? -seconds : seconds;
  return fmt::format("{}{:02}{}{:02}", sign, a / 3600, colon ? ":" : "", (a / 60) % 60);
}

// Splits a pattern into runs of one letter and literal text.
struct Token {
  char letter = 0;  // 0: literal
  size_t count = 0;
  std::string literal;
};

// The pattern "yyyy-MM'T'HH" gives y×4, "-", M×2, "T", H×2. Two quotes in a row stand for one
// apostrophe inside and outside quoted text, and an unclosed quote runs to the end of the pattern.
std::vector<Token> tokenize(std::string_view pattern) {
  std::vector<Token> out;
  auto addLiteral = [&](char c) {
    // Neighbouring literal characters share one token, whether they were quoted or not.
    if (out.empty() || out.back().letter != 0) out.push_back(Token{});
    out.back().literal += c;
  };
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        addLiteral('\'');
        i += 2;
        continue;
      }
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            addLiteral('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        addLiteral(pattern[i++]);
      }
      continue;
    }
    // Other letters are literal even without quotes. A letter added here needs a case in both
    // format() and parse(), whose switches pass over unknown letters silently.
    if (std::string_view("yMdHhmsSaEVZ").find(c) == std::string_view::npos) {
      addLiteral(c);
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    out.push_back(Token{c, n, {}});
    i += n;
  }
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter because std::tolower() is undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

}  // namespace

// Tries the TZ variable, then /etc/timezone, then the target of the /etc/localtime link, and
// settles for UTC. A leading ':' is a permitted form of TZ and not part of the name.
std::string zoneIdentifier(TimeZone zone) {
  if (zone == TimeZone::UTC) return "UTC";
  std::string tz = std::getenv("TZ") ? std::getenv("TZ") : "";
  if (!tz.empty() && tz[0] == ':') tz.erase(0, 1);
  if (!tz.empty()) return tz;
  std::ifstream in("/etc/timezone");
  std::string line;
  if (in && std::getline(in, line) && !line.empty()) return line;
  std::error_code ec;
  std::string target = std::filesystem::read_symlink("/etc/localtime", ec).string();
  // Skips the 9 characters of "zoneinfo/", so "/usr/share/zoneinfo/Europe/Paris" gives
  // "Europe/Paris".
  if (auto at = target.find("zoneinfo/"); !ec && at != std::string::npos) return target.substr(at + 9);
  return "UTC";
}

std::optional<DateComponents> components(Date date, TimeZone zone) {
  std::tm tm{};
  double fraction = 0;
  if (!toTm(date, zone, tm, fraction)) return std::nullopt;
  DateComponents c;
  // std::tm counts years from 1900, and months and weekdays from 0; the components count months
  // from 1 and weekdays from 1 for Sunday.
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  c.fraction = fraction;
  c.weekday = tm.tm_wday + 1;
  // Weekday of the first of the month, 0 for Sunday. For Wednesday the 15th, 3 - 14 is -11, whose
  // remainder -4 is lifted to 3, again Wednesday; the week is then (14 + 3) / 7 + 1 = 3. Without
  // adding 7 the index could be negative.
  int firstWeekday = ((tm.tm_wday - (tm.tm_mday - 1)) % 7 + 7) % 7;
  c.weekOfMonth = (tm.tm_mday - 1 + firstWeekday) / 7 + 1;
  c.utcOffsetSeconds = int(tm.tm_gmtoff);
  return c;
}

// Fields out of range roll over instead of failing: 31 April becomes 1 May. parse() depends on
// this to detect such days.
std::optional<Date> dateFromComponents(const DateComponents& c, TimeZone zone) {
  std::tm tm{};
  tm.tm_year = c.year - 1900;
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = c.hour;
  tm.tm_min = c.minute;
  tm.tm_sec = c.second;
  // Lets mktime() find out for itself whether daylight saving time applies.
  tm.tm_isdst = -1;
  std::time_t t = zone == TimeZone::UTC ? timegm(&tm) : mktime(&tm);
  // timegm() returns -1 for a failure but also for 23:59:59 on 31 December 1969, one second before
  // the epoch, so a -1 on that day is accepted.
  if (t == std::time_t(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) return std::nullopt;
  return Date{double(t) + c.fraction};
}

std::string format(Date date, std::string_view pattern, TimeZone zone) {
  std::tm tm{};
  double fraction = 0;
  // A date that cannot be broken down gives an empty text, which formatISO8601() checks for.
  if (!toTm(date, zone, tm, fraction)) return {};
  std::string out;
  for (const Token& tok : tokenize(pattern)) {
    size_t n = tok.count;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    switch (tok.letter) {
      case 0:
        out += tok.literal;
        break;
      case 'y': {
        long year = tm.tm_year + 1900L;
        // Only "yy" shortens: 2024 gives "24". Other counts are minimum widths, so "y" gives
        // "2024" and "yyyy" turns 987 into "0987".
        out += n == 2 ? pad(year % 100, 2) : pad(year, n);
        break;
      }
      case 'M':
        if (n >= 4)
          out += kMonths[tm.tm_mon];
        else if (n == 3)
          out += std::string(kMonths[tm.tm_mon]).substr(0, 3);
        else
          out += pad(tm.tm_mon + 1, n);
        break;
      case 'd':
        out += pad(tm.tm_mday, n);
        break;
      case 'H':
        out += pad(tm.tm_hour, n);
        break;
      case 'h':
        out += pad(hour12, n);
        break;
      case 'm':
        out += pad(tm.tm_min, n);
        break;
      case 's':
        out += pad(tm.tm_sec, n);
        break;
      case 'S': {
        int digits = int(std::min<size_t>(n, 9));
        // The text looks like "0.124", and dropping its first two characters leaves the digits.
        // Rounding 0.9996 to three digits gives "1.000"; the seconds come from tm and cannot take
        // the carry.
        std::string text = fmt::format("{:.{}f}", fraction, digits);
        // A fraction that rounds up to a whole second is shown as all nines.
        out += text[0] == '1' ? std::string(size_t(digits), '9') : text.substr(2);
        break;
      }
      case 'a':
        out += tm.tm_hour < 12 ? "AM" : "PM";
        break;
      case 'E':
        if (n >= 4)
          out += kDays[tm.tm_wday];
        else
          out += std::string(kDays[tm.tm_wday]).substr(0, 3);
        break;
      case 'V':
        out += zoneIdentifier(zone);
        break;
      case 'Z':
        // For an offset of five and a half hours the forms are "+0530", "GMT+05:30" and "+05:30"
        // by rising count; for zero they are "+0000", "GMT" and "Z".
        if (n <= 3)
          out += offsetText(tm.tm_gmtoff, false, false);
        else if (n == 4)
          out += "GMT" + (tm.tm_gmtoff ? offsetText(tm.tm_gmtoff, true, false) : std::string());
        else
          out += offsetText(tm.tm_gmtoff, true, true);
        break;
    }
  }
  return out;
}

// Walks the pattern while pos advances through the text; a field that does not match ends the
// parse with no date. Fields absent from the pattern keep their start values, so a time alone
// falls on 1 January 1970.
std::optional<Date> parse(std::string_view text, std::string_view pattern, TimeZone zone) {
  size_t pos = 0;
  // The upper limit lets fields stand without separators: "HHmm" splits "0930" into 09 and 30. On
  // failure pos is not restored, as the callers give up at once.
  auto digits = [&](size_t minCount, size_t maxCount, long& value) {
    size_t start = pos;
    value = 0;
    while (pos < text.size() && pos - start < maxCount && text[pos] >= '0' && text[pos] <= '9')
      value = value * 10 + (text[pos++] - '0');
    return pos - start >= minCount;
  };
  // A length of 0 compares whole names, otherwise that many leading letters. pos moves only over
  // matched text and so stays within it, as substr() requires.
  auto name = [&](const char* const* names, size_t count, size_t length, int& index) {
    for (size_t k = 0; k < count; ++k) {
      std::string_view full = names[k];
      std::string_view want = length ? full.substr(0, length) : full;
      if (equalsIgnoringCase(text.substr(pos, want.size()), want)) {
        index = int(k);
        pos += want.size();
        return true;
      }
    }
    return false;
  };
  long year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  double fraction = 0;
  int pm = -1;  // -1: no AM/PM field
  bool hour12 = false;
  bool hasOffset = false;
  long offsetSeconds = 0;
  for (const Token& tok : tokenize(pattern)) {
    size_t n = tok.count;
    int index = 0;
    long v = 0;
    switch (tok.letter) {
      case 0:
        if (text.substr(pos, tok.literal.size()) != tok.literal) return std::nullopt;
        pos += tok.literal.size();
        break;
      case 'y':
        if (n == 2) {
          if (!digits(2, 2, v)) return std::nullopt;
          // Two-digit years all fall in this century: "87" is 2087.
          year = 2000 + v;
        } else {
          // At most four digits are read unless the pattern asks for more, so "yyyyMMdd" takes
          // 2024 from "20240115" and leaves "0115".
          if (!digits(1, std::max<size_t>(n, 4), v)) return std::nullopt;
          year = v;
        }
        break;
      case 'M':
        if (n >= 3) {
          if (!name(kMonths, 12, n == 3 ? 3 : 0, index)) return std::nullopt;
          month = index + 1;
        } else if (!digits(1, 2, month)) {
          return std::nullopt;
        }
        break;
      case 'd':
        if (!digits(1, 2, day)) return std::nullopt;
        break;
      case 'H':
        if (!digits(1, 2, hour)) return std::nullopt;
        break;
      case 'h':
        if (!digits(1, 2, hour)) return std::nullopt;
        hour12 = true;
        break;
      case 'm':
        if (!digits(1, 2, minute)) return std::nullopt;
        break;
      case 's':
        if (!digits(1, 2, second)) return std::nullopt;
        break;
      case 'S': {
        size_t start = pos;
        if (!digits(1, n, v)) return std::nullopt;
        // Scaled by the digits actually read: under "SSS", "5" is 0.5 and "050" is 0.05.
        fraction = double(v) / std::pow(10.0, double(pos - start));
        break;
      }
      case 'a':
        if (equalsIgnoringCase(text.substr(pos, 2), "AM"))
          pm = 0;
        else if (equalsIgnoringCase(text.substr(pos, 2), "PM"))
          pm = 1;
        else
          return std::nullopt;
        pos += 2;
        break;
      case 'E':
        // The weekday is consumed but not compared with the date.
        if (!name(kDays, 7, n >= 4 ? 0 : 3, index)) return std::nullopt;
        break;
      case 'V': {
        size_t start = pos;
        while (pos < text.size() && (std::isalnum((unsigned char)text[pos]) || text[pos] == '/' || text[pos] == '_' ||
                                     text[pos] == '-' || text[pos] == '+'))
          ++pos;
        std::string_view id = text.substr(start, pos - start);
        // Names for UTC become a zero offset. The local zone's own name instead leaves the
        // conversion to mktime(), as its offset depends on the date.
        if (id == "UTC" || id == "GMT" || id == "Etc/UTC" || id == "Z")
          hasOffset = true, offsetSeconds = 0;
        else if (id == zoneIdentifier(TimeZone::Local))
          zone = TimeZone::Local, hasOffset = false;
        else
          return std::nullopt;  // other zones are not known here
        break;
      }
      case 'Z': {
        // The prefix is optional for all counts, but only "ZZZZ" accepts it with no offset after
        // it, matching what format() writes for zero.
        if (text.substr(pos, 3) == "GMT") pos += 3;
        if (pos < text.size() && text[pos] == 'Z') {
          ++pos;
          hasOffset = true, offsetSeconds = 0;
          break;
        }
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) {
          if (n == 4) {
            hasOffset = true, offsetSeconds = 0;
            break;
          }  // "GMT" alone
          return std::nullopt;
        }
        long sign = text[pos++] == '-' ? -1 : 1, oh = 0, om = 0;
        if (!digits(2, 2, oh)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (!digits(2, 2, om)) return std::nullopt;
        // "-0530" and "-05:30" both give -(5 * 3600 + 30 * 60) = -19800.
        hasOffset = true, offsetSeconds = sign * (oh * 3600 + om * 60);
        break;
      }
    }
  }
  // Text left over after the last pattern field makes the whole parse fail.
  if (pos != text.size()) return std::nullopt;
  if (hour12 || pm >= 0) {
    if (hour12 && (hour < 1 || hour > 12)) return std::nullopt;
    // The remainder maps 12 to 0 first: 12 AM is 0, 12 PM is 12 and 3 PM is 15. Without an AM/PM
    // field the hour stays as read.
    if (pm >= 0) hour = hour % 12 + (pm ? 12 : 0);
  }
  // Second 60 is let in for leap seconds and rolls into the next minute: 12:30:60 becomes
  // 12:31:00.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  DateComponents c;
  c.year = int(year);
  c.month = int(month);
  c.day = int(day);
  c.hour = int(hour);
  c.minute = int(minute);
  c.second = int(second);
  c.fraction = fraction;
  // Reject days the month does not have (31 April) instead of rolling over.
  auto check = dateFromComponents(c, TimeZone::UTC);
  // UTC is used whatever the zone, since it has no clock changes that could shift the result. 31
  // April comes back as 1 May and is refused.
  auto back = check ? components(*check, TimeZone::UTC) : std::nullopt;
  if (!back || back->day != c.day || back->month != c.month) return std::nullopt;
  // The fields were read as UTC, so the offset comes off: 12:00 at +02:00 is 10:00 UTC.
  if (hasOffset) return Date{check->timeIntervalSince1970 - double(offsetSeconds)};
  return dateFromComponents(c, zone);
}

// Takes a date alone or with a time after 'T' or a space. Seconds, fraction and zone are optional,
// and a text without a zone is read as UTC.
std::optional<Date> parseISO8601(std::string_view s) {
  auto num = [&](size_t pos, size_t len, int& out) {
    // The length is checked before any character is read, so callers may ask for positions past
    // the end.
    if (pos + len > s.size()) return false;
    out = 0;
    for (size_t k = pos; k < pos + len; ++k) {
      if (s[k] < '0' || s[k] > '9') return false;
      out = out * 10 + (s[k] - '0');
    }
    return true;
  };
  std::tm tm{};
  int y, mo, d, h = 0, mi = 0, sec = 0;
  // The length test stands before s[4] and s[7] are read directly, and a number is used only after
  // num() has succeeded.
  if (!num(0, 4, y) || s.size() < 10 || s[4] != '-' || !num(5, 2, mo) || s[7] != '-' || !num(8, 2, d))
    return std::nullopt;
  size_t i = 10;
  double fraction = 0;
  int offset = 0;
  if (i < s.size()) {
    if (s[i] != 'T' && s[i] != ' ') return std::nullopt;
    // Minutes are required: "T12" alone is refused.
    if (!num(i + 1, 2, h) || s.size() < i + 6 || s[i + 3] != ':' || !num(i + 4, 2, mi)) return std::nullopt;
    i += 6;
    if (i < s.size() && s[i] == ':') {
      if (!num(i + 1, 2, sec)) return std::nullopt;
      i += 3;
    }
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
      double scale = 0.1;
      ++i;
      size_t start = i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
        fraction += (s[i] - '0') * scale;
        scale /= 10;
        ++i;
      }
      if (i == start) return std::nullopt;
    }
    if (i < s.size()) {
      if (s[i] == 'Z') {
        ++i;
      } else if (s[i] == '+' || s[i] == '-') {
        int sign = s[i] == '-' ? -1 : 1, oh, om = 0;
        if (!num(i + 1, 2, oh)) return std::nullopt;
        i += 3;
        // The colon and the minutes are optional, so "+05", "+0530" and "+05:30" are all read.
        if (i < s.size() && s[i] == ':') ++i;
        if (i < s.size()) {
          if (!num(i, 2, om)) return std::nullopt;
          i += 2;
        }
        offset = sign * (oh * 3600 + om * 60);
      }
    }
    if (i != s.size()) return std::nullopt;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  std::time_t t = timegm(&tm);
  // "2024-01-01T00:30:00+01:00" goes back an hour, to 23:30 UTC on the day before.
  return Date{double(t) - offset + fraction};
}

std::string formatISO8601(Date date) {
  double t = date.timeIntervalSince1970;
  std::string s = format(date, "yyyy-MM-dd'T'HH:mm:ss", TimeZone::UTC);
  if (s.empty()) return s;
  // Whole seconds get no fraction; others get three digits, so half a second after the epoch is
  // "1970-01-01T00:00:00.500Z".
  if (t != std::floor(t)) s += "." + format(date, "SSS", TimeZone::UTC);
  return s + "Z";
}

}  // namespace core

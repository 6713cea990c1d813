/*
 * Converts times and time ranges to text and back, and holds small helpers for seconds, short
 * titles and dates. Writing splits a time into whole nanoseconds by integer division; reading
 * collects the colon-separated fields, drops whatever is below a millisecond and rebuilds the time
 * from total seconds. Ranges reuse the single-time functions on either side of a "#". Reader and
 * writer share the same words for non-numeric times, so a change to one side must be matched in
 * the other.
 */
#include "reelforge/model/time_text.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "platform/media/asset.h"

namespace reelforge {

__extension__ typedef __int128 Int128;

namespace {

// These words are both written and compared when reading, so changing one makes text saved earlier
// parse as numbers instead.
constexpr const char* kInvalidText = "invalid";
constexpr const char* kPositiveInfinityText = "+infinity";
constexpr const char* kNegativeInfinityText = "-infinity";
constexpr const char* kIndefiniteText = "indefinite";

int32_t clampToInt32(Int128 v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The signed 32-bit integer at the start of a field after leading blanks; 0 when there is none.
int32_t leadingInteger(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
  bool negative = false;
  // At most one sign is consumed; a second one ends the number before any digit and gives 0.
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  Int128 v = 0;
  bool any = false;
  for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i) {
    any = true;
    // Once past 2^40 the value is already outside 32 bits, so further digits can be skipped: the
    // clamp gives the same limit, and a long digit run cannot overflow.
    if (v < (Int128(1) << 40)) v = v * 10 + (field[i] - '0');
  }
  if (!any) return 0;
  return clampToInt32(negative ? -v : v);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character of
// valid text.
size_t codePointCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Byte length of the first `count` code points.
size_t prefixBytes(std::string_view s, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Stops at the first byte of the next code point, so a cut here never splits one.
      if (seen == count) return i;
      ++seen;
    }
  }
  return s.size();
}

}  // namespace

std::string stringFromCMTime(core::Time time) {
  if (time.isPositiveInfinity()) return kPositiveInfinityText;
  if (time.isNegativeInfinity()) return kNegativeInfinityText;
  if (time.isIndefinite()) return kIndefiniteText;
  // Checking the timescale here also keeps the division below from dividing by zero.
  if (!time.isValid() || time.timescale <= 0) return kInvalidText;
  // Nanoseconds toward zero, in 128-bit integers: no floating-point step can drop a millisecond.
  Int128 ns = Int128(time.value) * 1000000000 / time.timescale;
  constexpr Int128 kSecond = 1000000000;
  // Integer division truncates toward zero and the remainder keeps the sign, so the parts of a
  // negative time are zero or negative. -3/2 s is -1500000000 ns and becomes
  // "00:00:-1:-500000000".
  Int128 hours = ns / (3600 * kSecond);
  Int128 rest = ns % (3600 * kSecond);
  Int128 minutes = rest / (60 * kSecond);
  rest %= 60 * kSecond;
  Int128 seconds = rest / kSecond;
  Int128 nanos = rest % kSecond;
  // Nanoseconds are written without padding: 1 ms appears as 1000000. The last field is therefore
  // a count, not decimal places. Hours are clamped because a 64-bit value at timescale 1 holds
  // more hours than 32 bits can.
  return fmt::format("{:02d}:{:02d}:{:02d}:{}", clampToInt32(hours), int32_t(minutes), int32_t(seconds),
                     int32_t(nanos));
}

core::Time parseTimecodeStringIntoCMTime(std::string_view text) {
  if (text == kInvalidText) return core::Time::invalid();
  if (text == kPositiveInfinityText) return core::Time::positiveInfinity();
  if (text == kNegativeInfinityText) return core::Time::negativeInfinity();
  if (text == kIndefiniteText) return core::Time::indefinite();
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Adds at least one field even for empty text, and an empty last field after a trailing colon.
  while (true) {
    size_t colon = text.find(':', start);
    fields.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // Missing fields read as 0, and fields after the fourth are ignored.
  auto field = [&](size_t i) { return i < fields.size() ? leadingInteger(fields[i]) : 0; };
  int64_t hours = field(0), minutes = field(1), seconds = field(2);
  int64_t milliseconds = fields.size() > 3 ? field(3) / 1000000 : 0;
  // Negative fields survive the unsigned sum: -1 minute wraps to 2^64 - 60, and the cast back
  // gives -60.
  auto total = static_cast<int64_t>(TaskUtils::totalSecondsForHours(
      static_cast<uint64_t>(hours), static_cast<uint64_t>(minutes), static_cast<uint64_t>(seconds)));
  return TaskUtils::convertSecondsMilliseconds(total, milliseconds);
}

std::string stringFromCMTimeRange(core::TimeRange range) {
  return stringFromCMTime(range.start) + "#" + stringFromCMTime(range.duration);
}

core::TimeRange parseTimecodeStringIntoCMTimeRange(std::string_view text) {
  // Without a "#" the first part is the whole text and the second is empty, which reads as a zero
  // duration.
  size_t hash = text.find('#');
  std::string_view first = text.substr(0, hash);
  std::string_view second = hash == std::string_view::npos ? std::string_view() : text.substr(hash + 1);
  return core::TimeRange::make(parseTimecodeStringIntoCMTime(first), parseTimecodeStringIntoCMTime(second));
}

uint64_t TaskUtils::totalSecondsForHours(uint64_t hours, uint64_t minutes, uint64_t seconds) {
  return hours * 3600u + minutes * 60u + seconds;
}

core::Time TaskUtils::convertSecondsMilliseconds(int64_t seconds, int64_t milliseconds) {
  if (milliseconds == -1) return core::Time::make(seconds, 1);
  // Wrap-around arithmetic rather than signed overflow for absurd inputs.
  auto value = static_cast<int64_t>(static_cast<uint64_t>(seconds) * 1000u + static_cast<uint64_t>(milliseconds));
  return core::Time::make(value, 1000);
}

// Lengths are in code points. With limit 10, twelve letters keep 7 and gain two dots, 9 in all. A
// negative limit turns truncation off.
std::string TaskUtils::appendDotAndTruncateTextIfExceedsCharacterLimit(int32_t limit, std::string_view text) {
  if (limit < 0 || codePointCount(text) <= static_cast<size_t>(limit)) return std::string(text);
  size_t keep = limit >= 3 ? static_cast<size_t>(limit - 3) : 0;
  return std::string(text.substr(0, prefixBytes(text, keep))) + "..";
}

bool TaskUtils::canGenerateValidAVAssetUsing(const core::URL& url) {
  // Other URLs are turned down before an asset is created.
  if (!url.isFileURL()) return false;
  auto asset = media::Asset::assetWithPath(url.path());
  return asset->isReadable() && asset->isPlayable() && asset->isExportable() && asset->isComposable();
}

// Takes the day from the formatter rather than from the timestamp, so the suffix agrees with the
// day number printed beside it. If no number can be read, the day stays 0 and gets "th".
std::string DateFormatting::daySuffixForDate(core::Date date) {
  int day = 0;
  auto text = core::format(date, "d");
  std::from_chars(text.data(), text.data() + text.size(), day);
  switch (day) {
    case 1:
    case 21:
    case 31:
      return "st";
    case 2:
    case 22:
      return "nd";
    case 3:
    case 23:
      return "rd";
    // 11, 12 and 13 end up here because the cases list whole day numbers, not last digits.
    default:
      return "th";
  }
}

std::string DateFormatting::toFormattedString(core::Date date, std::string_view format) {
  return core::format(date, format);
}

std::string DateFormatting::toFormattedString(core::Date date) {
  // The quotes make the suffix literal text; otherwise its letters would be read as pattern
  // fields, such as "s" for seconds.
  return core::format(date, "MMM d'" + daySuffixForDate(date) + "' yyyy");
}

}  // namespace reelforge

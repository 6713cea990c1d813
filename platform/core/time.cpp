/*
 * Implements exact rational time, a 64-bit value over a 32-bit timescale, together with half-open
 * ranges built from a start and a duration. Arithmetic is done in 128 bits and passes through
 * numeric(), which turns a result too large for 64 bits into an infinity, while divRound() reports
 * lost remainders so that results carry the HasBeenRounded flag. Invalid, infinite and indefinite
 * times are sorted out before any division, because the special values have timescale 0.
 * Comparisons go through compare(), and the range functions build on it.
 */
#include "platform/core/time.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace core {
namespace {

// Wide enough for the products here: a 64-bit value times a 32-bit factor needs at most about 95
// bits.
__extension__ typedef __int128 i128;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
// HasBeenRounded is left out on purpose, since a rounded time is still numeric.
constexpr uint32_t kNonNumeric = Time::PositiveInfinity | Time::NegativeInfinity | Time::Indefinite;

// n / d rounded half away from zero; d != 0. Sets *inexact when a remainder was dropped.
i128 divRound(i128 n, i128 d, bool* inexact) {
  // Moves the sign to the numerator, because the half test below needs a positive divisor.
  // Negative divisors come from multiplyByRatio().
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // C++ division truncates toward zero and the remainder takes the sign of n: -7 / 2 gives q = -3
  // and r = -1.
  i128 q = n / d;
  i128 r = n % d;
  if (r != 0) {
    *inexact = true;
    i128 twice = (r < 0 ? -r : r) * 2;
    // Continuing -7 / 2: twice is 2, which reaches d = 2, so q becomes -4. For 7 / 3 twice is 2,
    // below 3, so q stays 2.
    if (twice >= d) q += (n < 0 ? -1 : 1);
  }
  return q;
}

bool fits64(i128 v) { return v >= i128(kInt64Min) && v <= i128(kInt64Max); }

// A numeric result, or an infinity of the same sign when it does not fit in 64 bits.
Time numeric(i128 value, int32_t timescale, uint32_t extraFlags, int64_t epoch) {
  // An overflow answers an infinity marked as rounded, without the epoch and timescale passed in.
  if (!fits64(value)) {
    Time t = value > 0 ? Time::positiveInfinity() : Time::negativeInfinity();
    t.flags |= Time::HasBeenRounded;
    return t;
  }
  Time t = Time::make(int64_t(value), timescale);
  t.flags |= extraFlags;
  t.epoch = epoch;
  return t;
}

// Rank for ordering: invalid < -inf < numeric < +inf < indefinite.
int rank(const Time& t) {
  if (!t.isValid()) return 0;
  if (t.isNegativeInfinity()) return 1;
  if (t.isPositiveInfinity()) return 3;
  if (t.isIndefinite()) return 4;
  return 2;
}

// The sign is 1 or -1. Special values are settled in order of strength: invalid wins over
// indefinite, and indefinite over the infinities.
Time addSigned(Time a, Time b, int sign) {
  if (!a.isValid() || !b.isValid()) return Time::invalid();
  if (a.isIndefinite() || b.isIndefinite()) return Time::indefinite();
  // Subtracting turns b's infinity round, so +inf minus -inf counts as two positive infinities and
  // stays +inf.
  bool bPos = sign > 0 ? b.isPositiveInfinity() : b.isNegativeInfinity();
  bool bNeg = sign > 0 ? b.isNegativeInfinity() : b.isPositiveInfinity();
  if (a.isPositiveInfinity() || a.isNegativeInfinity() || bPos || bNeg) {
    bool pos = a.isPositiveInfinity() || bPos;
    bool neg = a.isNegativeInfinity() || bNeg;
    if (pos && neg) return Time::invalid();  // +inf - +inf has no answer
    return pos ? Time::positiveInfinity() : Time::negativeInfinity();
  }
  // Times of different epochs lie on unrelated timelines, so they have no sum or difference.
  if (a.epoch != b.epoch) return Time::invalid();
  uint32_t rounded = (a.flags | b.flags) & Time::HasBeenRounded;
  // Widened before the sign is applied, because negating the smallest int64 would overflow in 64
  // bits.
  i128 vb = i128(b.value) * sign;
  if (a.timescale == b.timescale) return numeric(i128(a.value) + vb, a.timescale, rounded, a.epoch);
  // Exact whenever the common timescale fits: 1/600 + 1/1000 becomes 5/3000 + 3/3000 = 8/3000. The
  // lcm of two positive 32-bit numbers cannot overflow 64 bits.
  int64_t lcm = std::lcm(int64_t(a.timescale), int64_t(b.timescale));
  if (lcm <= std::numeric_limits<int32_t>::max()) {
    i128 v = i128(a.value) * (lcm / a.timescale) + vb * (lcm / b.timescale);
    return numeric(v, int32_t(lcm), rounded, a.epoch);
  }
  // The common timescale would not fit in 32 bits: work in the finer of the two.
  int32_t ts = std::max(a.timescale, b.timescale);
  bool inexact = false;
  // The operand already in the finer timescale converts exactly, so only the other can be rounded.
  // Adding 1/2 at timescale 2147483647 turns it into 1073741823.5, which becomes 1073741824 with
  // the flag set.
  i128 va = divRound(i128(a.value) * ts, a.timescale, &inexact);
  i128 vbs = divRound(vb * ts, b.timescale, &inexact);
  return numeric(va + vbs, ts, rounded | (inexact ? uint32_t(Time::HasBeenRounded) : 0u), a.epoch);
}

}  // namespace

Time Time::make(int64_t value, int32_t timescale) {
  // A time made here has a positive timescale, which the divisions and the cross-multiplication in
  // compare() rely on.
  if (timescale <= 0) return invalid();
  return Time{value, timescale, Valid, 0};
}

Time Time::makeWithSeconds(double seconds, int32_t preferredTimescale) {
  if (std::isnan(seconds) || preferredTimescale <= 0) return invalid();
  if (std::isinf(seconds)) return seconds > 0 ? positiveInfinity() : negativeInfinity();
  // With timescale 600, 0.5 seconds gives 300 exactly, while 0.0001 gives 0.06, which becomes 0
  // and is marked as rounded.
  double scaled = seconds * preferredTimescale;
  // 2^63 is exactly representable; anything at or beyond it cannot become an int64.
  if (std::fabs(scaled) >= 9223372036854775808.0) {
    Time t = seconds > 0 ? positiveInfinity() : negativeInfinity();
    t.flags |= HasBeenRounded;
    return t;
  }
  // Rounds halves away from zero, as divRound() does. The range check above has to come first,
  // since casting an out-of-range double to int64 is undefined.
  double r = std::round(scaled);
  Time t = make(int64_t(r), preferredTimescale);
  if (r != scaled) t.flags |= HasBeenRounded;
  return t;
}

Time Time::invalid() { return Time{}; }
Time Time::zero() { return Time{0, 1, Valid, 0}; }
// The timescale of 0 keeps isNumeric() false.
Time Time::positiveInfinity() { return Time{0, 0, Valid | PositiveInfinity, 0}; }
Time Time::negativeInfinity() { return Time{0, 0, Valid | NegativeInfinity, 0}; }
Time Time::indefinite() { return Time{0, 0, Valid | Indefinite, 0}; }

bool Time::isValid() const { return (flags & Valid) != 0; }
bool Time::isNumeric() const { return isValid() && (flags & kNonNumeric) == 0 && timescale > 0; }
bool Time::isPositiveInfinity() const { return isValid() && (flags & PositiveInfinity); }
bool Time::isNegativeInfinity() const { return isValid() && (flags & NegativeInfinity); }
bool Time::isIndefinite() const { return isValid() && (flags & Indefinite); }
bool Time::hasBeenRounded() const { return isValid() && (flags & HasBeenRounded); }

// Invalid and indefinite times both give NaN, so callers should test the time first if they need
// to tell them apart.
double Time::seconds() const {
  if (isPositiveInfinity()) return std::numeric_limits<double>::infinity();
  if (isNegativeInfinity()) return -std::numeric_limits<double>::infinity();
  if (!isNumeric()) return std::numeric_limits<double>::quiet_NaN();
  return double(value) / double(timescale);
}

// Infinities and indefinite times come back unchanged, even for a timescale that would make a
// numeric time invalid.
Time Time::convertScale(int32_t newTimescale) const {
  if (!isValid()) return invalid();
  if (!isNumeric()) return *this;
  if (newTimescale <= 0) return invalid();
  if (newTimescale == timescale) return *this;
  bool inexact = false;
  // Going from 1/600 to timescale 1000 gives 1.67, stored as 2 and marked as rounded. The mark
  // survives converting back.
  i128 v = divRound(i128(value) * newTimescale, timescale, &inexact);
  return numeric(v, newTimescale, (flags & HasBeenRounded) | (inexact ? uint32_t(HasBeenRounded) : 0u), epoch);
}

// Keeps the timescale and scales only the value, multiplying before dividing so that precision is
// lost once: 5/10 times 1/2 is 2.5, stored as 3/10 and marked.
Time Time::multiplyByRatio(int32_t multiplier, int32_t divisor) const {
  if (!isValid() || divisor == 0) return invalid();
  if (isIndefinite()) return *this;
  if (!isNumeric()) {
    // Infinity times zero has no answer.
    if (multiplier == 0) return invalid();
    // The infinity changes sign when exactly one of multiplier and divisor is negative.
    bool flip = (multiplier < 0) != (divisor < 0);
    bool pos = isPositiveInfinity() != flip;
    return pos ? positiveInfinity() : negativeInfinity();
  }
  bool inexact = false;
  i128 v = divRound(i128(value) * multiplier, divisor, &inexact);
  return numeric(v, timescale, (flags & HasBeenRounded) | (inexact ? uint32_t(HasBeenRounded) : 0u), epoch);
}

// A divisor of 1 leaves no remainder, so the only inexact outcome is an overflow to infinity.
Time Time::multiply(int32_t m) const { return multiplyByRatio(m, 1); }

Time Time::multiplyByFloat64(double m) const {
  if (!isValid() || std::isnan(m)) return invalid();
  if (isIndefinite()) return *this;
  // Special values are left to floating-point rules, which give the right sign for infinities and
  // NaN for zero times infinity.
  if (!isNumeric() || std::isinf(m)) {
    double s = seconds() * m;  // +-inf, or NaN for inf * 0
    if (std::isnan(s)) return invalid();
    if (std::isinf(s)) return s > 0 ? positiveInfinity() : negativeInfinity();
    return make(0, timescale);  // finite * inf never lands here; keep it total
  }
  double scaled = double(value) * m;
  if (std::fabs(scaled) >= 9223372036854775808.0) {
    Time t = scaled > 0 ? positiveInfinity() : negativeInfinity();
    t.flags |= HasBeenRounded;
    return t;
  }
  double r = std::round(scaled);
  Time t = make(int64_t(r), timescale);
  // make() starts at epoch 0, so the original epoch has to be put back.
  t.epoch = epoch;
  t.flags |= (flags & HasBeenRounded) | (r != scaled ? uint32_t(HasBeenRounded) : 0u);
  return t;
}

// Invalid and indefinite times come back as they are. The smallest int64 has no positive
// counterpart, so negating it overflows to positive infinity.
Time Time::absoluteValue() const {
  if (isNegativeInfinity()) return positiveInfinity();
  if (!isNumeric() || value >= 0) return *this;
  return -*this;
}

Time operator+(Time a, Time b) { return addSigned(a, b, 1); }
Time operator-(Time a, Time b) { return addSigned(a, b, -1); }
Time operator-(Time a) {
  if (a.isPositiveInfinity()) return Time::negativeInfinity();
  if (a.isNegativeInfinity()) return Time::positiveInfinity();
  if (!a.isNumeric()) return a;
  return numeric(-i128(a.value), a.timescale, a.flags & Time::HasBeenRounded, a.epoch);
}
Time& operator+=(Time& a, Time b) { return a = a + b; }
Time& operator-=(Time& a, Time b) { return a = a - b; }

// A three-way order over all times. Special values of the same rank are equal, so two invalid
// times compare equal, unlike two NaNs.
int compare(Time a, Time b) {
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra != 2) return 0;
  // The epoch outranks the value: a time in a later epoch is greater however small it is.
  if (a.epoch != b.epoch) return a.epoch < b.epoch ? -1 : 1;
  // Cross-multiplying avoids division and rounding: 1/2 against 300/600 compares 600 with 600, so
  // they are equal. It keeps the order because timescales are positive.
  i128 l = i128(a.value) * b.timescale;
  i128 r = i128(b.value) * a.timescale;
  return l < r ? -1 : (l > r ? 1 : 0);
}

// Compares the moment and not the fields, so equal times may differ in timescale or in the rounded
// flag.
bool operator==(Time a, Time b) { return compare(a, b) == 0; }
bool operator!=(Time a, Time b) { return compare(a, b) != 0; }
bool operator<(Time a, Time b) { return compare(a, b) < 0; }
bool operator<=(Time a, Time b) { return compare(a, b) <= 0; }
bool operator>(Time a, Time b) { return compare(a, b) > 0; }
bool operator>=(Time a, Time b) { return compare(a, b) >= 0; }
// On a tie the first argument is returned, which decides whose timescale and flags survive.
Time maximum(Time a, Time b) { return compare(a, b) >= 0 ? a : b; }
Time minimum(Time a, Time b) { return compare(a, b) <= 0 ? a : b; }

std::string describe(Time t) {
  if (!t.isValid()) return "{INVALID}";
  if (t.isPositiveInfinity()) return "{+INFINITY}";
  if (t.isNegativeInfinity()) return "{-INFINITY}";
  if (t.isIndefinite()) return "{INDEFINITE}";
  char buf[96];
  // A half second at timescale 600 prints as {300/600 = 0.500}. The longest numbers and the suffix
  // together stay well within the buffer.
  std::snprintf(buf, sizeof buf, "{%lld/%d = %.3f%s}", (long long)t.value, t.timescale, t.seconds(),
                t.hasBeenRounded() ? ", rounded" : "");
  return buf;
}

TimeRange TimeRange::make(Time start, Time duration) { return TimeRange{start, duration}; }
// An end before the start gives a negative duration, which isValid() then rejects; nothing is
// swapped here.
TimeRange TimeRange::fromTimeToTime(Time start, Time end) { return TimeRange{start, end - start}; }
TimeRange TimeRange::invalid() { return TimeRange{}; }
TimeRange TimeRange::zero() { return TimeRange{Time::zero(), Time::zero()}; }

// An infinite duration gives an infinite end.
Time TimeRange::end() const {
  if (!isValid()) return Time::invalid();
  return start + duration;
}

// The start must be numeric, but the duration may be positive infinity, which makes an open-ended
// range. The duration's epoch must be 0 because it is a length, not a position.
bool TimeRange::isValid() const {
  if (!start.isNumeric() || !duration.isValid() || duration.isIndefinite()) return false;
  if (duration.isNegativeInfinity()) return false;
  if (duration.isNumeric() && (duration.value < 0 || duration.epoch != 0)) return false;
  return true;
}

bool TimeRange::isEmpty() const { return isValid() && duration.isNumeric() && duration.value == 0; }

bool TimeRange::containsTime(Time t) const {
  if (!isValid() || !t.isValid() || t.isIndefinite()) return false;
  // The start belongs to the range and the end does not, so adjacent ranges share no moment and an
  // empty range contains nothing.
  return compare(start, t) <= 0 && compare(t, end()) < 0;
}

bool TimeRange::containsTimeRange(TimeRange r) const {
  if (!isValid() || !r.isValid()) return false;
  // The ends may coincide, so a range contains itself, and also an empty range placed exactly at
  // its end.
  return compare(start, r.start) <= 0 && compare(r.end(), end()) <= 0;
}

TimeRange TimeRange::intersection(TimeRange other) const {
  if (!isValid() || !other.isValid()) return invalid();
  Time s = maximum(start, other.start);
  Time e = minimum(end(), other.end());
  // Ranges that only touch do not overlap: 0 to 2 and 2 to 3 give s = e = 2. The answer is then
  // the zero range at time 0, not an empty range at 2.
  if (compare(e, s) <= 0) return zero();
  return fromTimeToTime(s, e);
}

// An invalid operand is ignored, unlike in intersection(). A gap between the ranges is covered
// too: 0 to 1 and 3 to 4 give 0 to 4.
TimeRange TimeRange::unionRange(TimeRange other) const {
  if (!isValid()) return other.isValid() ? other : invalid();
  if (!other.isValid()) return *this;
  return fromTimeToTime(minimum(start, other.start), maximum(end(), other.end()));
}

bool operator==(TimeRange a, TimeRange b) { return a.start == b.start && a.duration == b.duration; }
bool operator!=(TimeRange a, TimeRange b) { return !(a == b); }

std::string describe(TimeRange r) { return "{start " + describe(r.start) + ", duration " + describe(r.duration) + "}"; }

}  // namespace core

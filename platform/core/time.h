#pragma once

#include <cstdint>
#include <string>

namespace core {

// Rational media time: value / timescale seconds.
// Arithmetic across timescales uses the least common multiple of the timescales. When that
// does not fit in 32 bits (or the value would not fit in 64 bits) the result is converted to
// the larger of the two timescales, rounding half away from zero, and HasBeenRounded is set.
// Comparison order: invalid < -infinity < numeric < +infinity < indefinite.
struct Time {
  int64_t value = 0;
  int32_t timescale = 0;
  uint32_t flags = 0;
  int64_t epoch = 0;

  enum Flag : uint32_t {
    Valid = 1,
    HasBeenRounded = 2,
    PositiveInfinity = 4,
    NegativeInfinity = 8,
    Indefinite = 16,
  };

  static Time make(int64_t value, int32_t timescale);                       // timescale <= 0 gives invalid
  static Time makeWithSeconds(double seconds, int32_t preferredTimescale);  // round to nearest
  static Time invalid();
  static Time zero();
  static Time positiveInfinity();
  static Time negativeInfinity();
  static Time indefinite();

  bool isValid() const;
  bool isNumeric() const;  // valid and finite
  bool isPositiveInfinity() const;
  bool isNegativeInfinity() const;
  bool isIndefinite() const;
  bool hasBeenRounded() const;

  double seconds() const;                      // NaN when invalid or indefinite, +-inf for infinities
  Time convertScale(int32_t timescale) const;  // round half away from zero
  Time multiplyByRatio(int32_t multiplier, int32_t divisor) const;
  Time multiply(int32_t m) const;
  Time multiplyByFloat64(double m) const;
  Time absoluteValue() const;
};

Time operator+(Time a, Time b);
Time operator-(Time a, Time b);
Time operator-(Time a);
Time& operator+=(Time& a, Time b);
Time& operator-=(Time& a, Time b);
int compare(Time a, Time b);  // -1, 0, 1 as fractions; invalid sorts below everything
bool operator==(Time a, Time b);
bool operator!=(Time a, Time b);
bool operator<(Time a, Time b);
bool operator<=(Time a, Time b);
bool operator>(Time a, Time b);
bool operator>=(Time a, Time b);
Time maximum(Time a, Time b);
Time minimum(Time a, Time b);
std::string describe(Time t);  // debugging text, e.g. "{600/600 = 1.000}"

struct TimeRange {
  Time start;
  Time duration;

  static TimeRange make(Time start, Time duration);
  static TimeRange fromTimeToTime(Time start, Time end);
  static TimeRange invalid();
  static TimeRange zero();

  Time end() const;                 // start + duration
  bool isValid() const;             // start numeric, duration valid and not negative or indefinite
  bool isEmpty() const;             // duration zero
  bool containsTime(Time t) const;  // start <= t < end
  bool containsTimeRange(TimeRange r) const;
  TimeRange intersection(TimeRange other) const;  // disjoint or touching: zero range
  TimeRange unionRange(TimeRange other) const;
};

bool operator==(TimeRange a, TimeRange b);
bool operator!=(TimeRange a, TimeRange b);
std::string describe(TimeRange r);

}  // namespace core

#pragma once
// Time: seconds as a 64-bit fixed-point number, 2^32 units per second; the high 32 bits are whole seconds and
// the low 32 bits the fraction. A clock time (timGetTime) starts at a random offset, so only differences of
// clock times mean anything; a wall-clock time (timGetSystemTime, the date functions) counts seconds since
// 1970-01-01 00:00:00 UTC, which this form holds up to 2038-01-19 03:14:07. The single member is the stored
// layout that the metadata registers as "value".

#include "core/base/Types.h"

#include <cmath>
#include <compare>

struct Time {
  SQUAD value = 0;

  Time &operator+=(const Time &tm) {
    value += tm.value;
    return *this;
  }
  Time &operator-=(const Time &tm) {
    value -= tm.value;
    return *this;
  }
  // Whole seconds (rounded toward minus infinity) and the fraction in units of 2^-32 s.
  SQUAD GetWholeSeconds() const { return value >> 32; }
  ULONG GetFraction() const { return ULONG(value & 0xFFFFFFFF); }
  DOUBLE GetSeconds() const { return DOUBLE(value) / 4294967296.0; }
  // A duration in seconds: the single-precision product of 2^32 and the seconds, rounded to the nearest unit.
  static Time FromSeconds(FLOAT fSeconds) { return {std::llrint(FLOAT(4294967296.0f * fSeconds))}; }
  // Whole seconds with a zero fraction.
  static Time FromWholeSeconds(SQUAD sqSeconds) { return {SQUAD(UQUAD(sqSeconds) << 32)}; }

  friend bool operator==(const Time &, const Time &) = default;
  friend auto operator<=>(const Time &, const Time &) = default;
};

inline Time operator+(const Time &tm1, const Time &tm2) {
  return {tm1.value + tm2.value};
}
inline Time operator-(const Time &tm1, const Time &tm2) {
  return {tm1.value - tm2.value};
}

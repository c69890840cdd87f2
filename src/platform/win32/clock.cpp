/*
 * Reads the local wall clock as a Moment, with or without the time of day, and turns a FILETIME
 * into seconds since 1970.
 */
#include "platform/win32/clock.h"

#include <cstdint>

#include <windows.h>

namespace orvanth {

// GetLocalTime cannot fail.
Moment LocalClock::Now() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return EncodeDate(t.wYear, t.wMonth, t.wDay) + EncodeTimeOfDay(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

Moment LocalClock::Today() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return EncodeDate(t.wYear, t.wMonth, t.wDay);
}

namespace win32 {

std::optional<double> UnixSeconds(const FILETIME& time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;  // 11644473600 s
  if (ticks < kTicksTo1970) return std::nullopt;
  // The integer division drops whatever is below a millisecond: 12345678 ticks past 1970 become
  // 1234 ms, hence 1.234.
  return static_cast<double>((ticks - kTicksTo1970) / 10000) / 1000.0;
}

}  // namespace win32

}  // namespace orvanth

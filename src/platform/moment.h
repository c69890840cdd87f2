// Moment: a local date and time as days since 30 December 1899, 00:00 (the OLE
// Automation date). The whole part is the date, the fraction the time of day.
#pragma once

#include <cmath>
#include <string>

#include "platform/time_of_day.h"

namespace orvanth {

using Moment = double;

// Days since 1899-12-30 for a proleptic Gregorian date, e.g. EncodeDate(1899, 12, 30) == 0,
// EncodeDate(2026, 12, 15) == 46371.
Moment EncodeDate(int year, int month, int day);

// The fraction of a day for a time of day: (h*3600000 + m*60000 + s*1000 + ms) / 86400000.
inline Moment EncodeTimeOfDay(int hours, int minutes, int seconds, int milliseconds) {
  return TimeOfDay{hours, minutes, seconds, milliseconds}.DayFraction();
}

// Whole milliseconds from `from` to `to`, negative when `to` comes first.
inline long long MillisecondsBetween(Moment from, Moment to) {
  return std::llround((to - from) * static_cast<double>(kMillisecondsPerDay));
}

// "YYYY-MM-DD HH:MM:SS": the moment taken to the nearest millisecond, shown to
// the second (milliseconds dropped). 46371.25 -> "2026-12-15 06:00:00".
std::string FormatMoment(Moment moment);

// The local wall clock. Now() carries milliseconds; Today() is the current date at
// 00:00 and is read from the clock on its own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Moment Now() = 0;
  virtual Moment Today() = 0;
};

}  // namespace orvanth

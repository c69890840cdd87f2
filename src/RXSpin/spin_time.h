// The time-of-day text of the spin editor: how a text is read as a time, how a
// time is written as a text, and the range rules. No window system here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanth {

enum TValueType { vtInteger, vtFloat, vtHex, vtTime };
enum TTimeEcho { vtHourMin, vtHourMinSec, vtHourMinSecMSec, vtMinSec, vtMinSecMSec };

// 23:59:59.999, the highest time a step can reach.
inline constexpr double kLastMillisecondOfDay = 86399999.0 / 86400000.0;

struct LeadingNumber {
  std::int32_t value;
  // 0 when the whole text was one number; else the 1-based position where reading
  // stopped (one past the text, or two past it after a bare hexadecimal prefix).
  int stop;
};

// Reads one integer from the front of a text: blanks, one sign, then decimal
// digits, or hexadecimal ones after "$", "x", "X" or "0x". "12:30" -> {12, 3};
// "  -7" -> {-7, 0}; "$1F" -> {31, 0}; "" -> {0, 1}; "-" -> {0, 2}.
LeadingNumber ReadLeadingNumber(std::string_view text);

// The time of day that a text shows: up to four numbers separated by any
// non-digit, read as hours, minutes, seconds and milliseconds (minutes first in
// the vtMinSec layouts). Hours over 23 give 1.0, a whole day, without the clamp;
// minutes and seconds are capped at 59 and milliseconds at 999; the result is
// clamped to [min_value, max_value]. "12h30" -> 12:30:00, "1:2:3:4" -> 01:02:03.004.
double ParseTimeText(std::string_view text, TTimeEcho echo, double min_value, double max_value);

// The text of a time value in the layout of `echo`, after bringing x into range
// (x >= 1, x > max or NaN become max, then x < min becomes min). The value is
// taken to the nearest millisecond, halves to even; fields that the layout leaves
// out are cut, not rounded: 12:34:56.789 -> "12:34" in vtHourMin.
std::string FormatTimeText(double x, TTimeEcho echo, double min_value, double max_value);

// Display units in a day: 1440 for minutes, 86400 for seconds, 86400000 for milliseconds.
std::int32_t UnitsPerDayFor(TTimeEcho echo);

// x unchanged when min == max; otherwise x brought into [min, max].
double ClampToRange(double x, double min_value, double max_value);

}  // namespace orvanth

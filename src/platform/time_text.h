// The locale's long time text, both ways. The locale's settings come in as a
// plain record, filled from the system on Windows and by hand in tests.
#pragma once

#include <string>
#include <string_view>

namespace orvanth {

struct TimeFormat {
  bool hours_leading_zero = false;   // "hh" instead of "h"
  bool clock_24h = true;             // false: 12-hour clock with an AM/PM marker
  bool marker_first = false;         // the marker in front ("AMPM h:mm:ss") instead of behind
  std::string time_separator = ":";  // one character, UTF-8
  std::string am = "am";
  std::string pm = "pm";
  std::string decimal_separator = ".";  // one character, UTF-8
};

// The time of day of `value` (a fraction of a day) in the locale's long time
// format: prefix, hours, ":mm:ss", suffix, where ':' prints as the locale's
// separator. The value is taken to the nearest millisecond and shown to the
// second, milliseconds dropped, not carried: 0.5 -> "12:00:00" (24-hour),
// 0.25 -> "6:00:00 am" (12-hour, marker behind), 1.0 -> midnight.
std::string TimeToText(double value, const TimeFormat& format);

// Reads a time of day. Accepted: an optional marker (the locale's AM or PM text,
// or "AM" or "PM", in any case), the hours, then optionally the separator and the
// minutes, then the separator and the seconds, then the decimal separator and
// the milliseconds; a marker at the end when none came first. Spaces may stand
// before each element and at the end. With a marker the hours run from 1 to 12.
// Examples under ":": "6:30" -> 6:30:00, "6 pm" -> 18:00:00, "AM 12:15" -> 0:15:00.
// Throws EConvertError for any other text, e.g. "13:00 PM", "24:00:00", "6.30.00".
double TextToTime(std::string_view text, const TimeFormat& format);

}  // namespace orvanth

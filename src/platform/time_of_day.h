// A time of day in its clock fields, and the one arithmetic that turns a
// fraction of a day into those fields and back. The settings file's time text,
// the spin editor's text and the clock's moments all go through it.
#pragma once

#include <cstdint>

namespace orvanth {

inline constexpr std::int64_t kMillisecondsPerDay = 86400000;

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int milliseconds = 0;

  // hours * 3600000 + minutes * 60000 + seconds * 1000 + milliseconds, taken as
  // they are: a field beyond its clock range simply counts for more.
  constexpr std::int64_t TotalMilliseconds() const {
    return std::int64_t{hours} * 3600000 + std::int64_t{minutes} * 60000 + std::int64_t{seconds} * 1000 +
           milliseconds;
  }
  // That count as a fraction of a day: 6:30:00 -> 0.2708333...
  double DayFraction() const { return static_cast<double>(TotalMilliseconds()) / kMillisecondsPerDay; }

  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// How a negative fraction of a day reads.
enum class NegativeTime {
  kWrapsBack,  // counts back from midnight, as a clock does: -1 ms reads 23:59:59.999
  kMagnitude,  // reads as its magnitude, as the spin editor shows it: -6 h reads 06:00:00
};

// The time of day of `day_fraction`: brought to the nearest millisecond (halves
// to even), whole days dropped. A value that is no finite number reads as
// midnight. 0.5 -> 12:00:00.000; 1.25 -> 06:00:00.000.
TimeOfDay SplitDayFraction(double day_fraction, NegativeTime negative);

}  // namespace orvanth

// The one table of day fractions and the times of day they read as, shared by
// the tests of every reader of a time of day (the core itself, the settings
// file's time text and the spin editor's text), so that all of them stay on the
// same arithmetic. Test code only.
#pragma once

#include <cmath>
#include <limits>
#include <ostream>

#include "platform/time_of_day.h"

namespace orvanth {

// How a failing comparison shows a time of day.
inline void PrintTo(const TimeOfDay& t, std::ostream* os) {
  *os << t.hours << ':' << t.minutes << ':' << t.seconds << '.' << t.milliseconds;
}

namespace time_of_day_cases {

struct Case {
  const char* name;
  double value;
  TimeOfDay wraps_back;  // NegativeTime::kWrapsBack
  TimeOfDay magnitude;   // NegativeTime::kMagnitude
};

inline constexpr double kMs = 1.0 / 86400000.0;

inline const Case kCases[] = {
    {"midnight", 0.0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"noon", 0.5, {12, 0, 0, 0}, {12, 0, 0, 0}},
    {"12:34:56.789", 45296789 * kMs, {12, 34, 56, 789}, {12, 34, 56, 789}},
    {"last millisecond", 86399999 * kMs, {23, 59, 59, 999}, {23, 59, 59, 999}},
    {"999.6 ms round up to the next second", (43200000 + 999.6) * kMs, {12, 0, 1, 0}, {12, 0, 1, 0}},
    {"half a millisecond goes to even (0)", 0.5 * kMs, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"one and a half milliseconds go to even (2)", 1.5 * kMs, {0, 0, 0, 2}, {0, 0, 0, 2}},
    {"a whole day is midnight", 1.0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"whole days are dropped", 1.25, {6, 0, 0, 0}, {6, 0, 0, 0}},
    {"far out of range", 10000000000.25, {6, 0, 0, 0}, {6, 0, 0, 0}},
    {"minus one millisecond", -1 * kMs, {23, 59, 59, 999}, {0, 0, 0, 1}},
    {"minus six hours", -0.25, {18, 0, 0, 0}, {6, 0, 0, 0}},
    {"minus eighteen hours", -0.75, {6, 0, 0, 0}, {18, 0, 0, 0}},
    {"minus a day and a half", -1.5, {12, 0, 0, 0}, {12, 0, 0, 0}},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"infinity", std::numeric_limits<double>::infinity(), {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"minus infinity", -std::numeric_limits<double>::infinity(), {0, 0, 0, 0}, {0, 0, 0, 0}},
};

}  // namespace time_of_day_cases
}  // namespace orvanth

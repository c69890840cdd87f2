/*
 * Counts the days of a civil date and prints a moment as text. For printing, the moment is rounded
 * once to whole milliseconds and split into a day and a time within it; the calendar turns the day
 * into a date and SplitDayFraction gives the clock time.
 */
#include "platform/moment.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace orvanth {

Moment EncodeDate(int year, int month, int day) {
  using namespace std::chrono;
  // The day count of the civil calendar from 1970-01-01, shifted to 1899-12-30.
  constexpr sys_days kOleEpoch = sys_days{1899y / December / 30};
  const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
  return static_cast<double>((date - kOleEpoch).count());
}

std::string FormatMoment(Moment moment) {
  using namespace std::chrono;
  // Whole milliseconds first, so that a time that rounds up to midnight moves the date too.
  const double total = std::nearbyint(moment * static_cast<double>(kMillisecondsPerDay));
  // Checked before the cast, because converting a NaN, or a value outside the 64-bit range, to an
  // integer is undefined.
  if (!std::isfinite(total) || std::fabs(total) > 1e17) return "(no date)";
  const auto ms = static_cast<std::int64_t>(total);
  std::int64_t days = ms / kMillisecondsPerDay;
  std::int64_t ms_of_day = ms % kMillisecondsPerDay;
  // Integer division rounds towards zero, so a negative remainder borrows a day: -0.25 is
  // -21600000 ms, day 0, and becomes day -1 with 64800000 ms, which is 18:00.
  if (ms_of_day < 0) {
    ms_of_day += kMillisecondsPerDay;
    --days;
  }
  constexpr sys_days kOleEpoch = sys_days{1899y / December / 30};
  const year_month_day date{kOleEpoch + std::chrono::days{days}};
  const TimeOfDay t = SplitDayFraction(static_cast<double>(ms_of_day) / kMillisecondsPerDay, NegativeTime::kWrapsBack);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), t.hours, t.minutes,
                t.seconds);
  return text;
}

}  // namespace orvanth

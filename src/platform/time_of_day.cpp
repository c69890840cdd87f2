#include "platform/time_of_day.h"

#include <cmath>

namespace orvanth {

TimeOfDay SplitDayFraction(double day_fraction, NegativeTime negative) {
  constexpr double kDay = static_cast<double>(kMillisecondsPerDay);
  // nearbyint follows the default rounding mode, which takes halves to even.
  const double scaled = std::nearbyint(day_fraction * kDay);
  std::int64_t ms = std::isfinite(scaled) ? static_cast<std::int64_t>(std::fmod(scaled, kDay)) : 0;
  if (ms < 0) ms = negative == NegativeTime::kWrapsBack ? ms + kMillisecondsPerDay : -ms;
  return TimeOfDay{static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                   static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

}  // namespace orvanth

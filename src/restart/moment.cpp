#include "restart/moment.h"

namespace orvanth {

Moment EncodeDate(int year, int month, int day) {
  // Days from 1970-01-01 by the civil-calendar algorithm, then shifted to 1899-12-30.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days_since_1970 = std::int64_t{era} * 146097 + doe - 719468;
  return static_cast<double>(days_since_1970 + 25569);
}

Moment EncodeTimeOfDay(int hours, int minutes, int seconds, int milliseconds) {
  const std::int64_t ms = std::int64_t{hours} * 3600000 + std::int64_t{minutes} * 60000 +
                          std::int64_t{seconds} * 1000 + milliseconds;
  return static_cast<double>(ms) / kMillisecondsPerDay;
}

}  // namespace orvanth

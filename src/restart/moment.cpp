#include "restart/moment.h"

#include <chrono>

namespace orvanth {

Moment EncodeDate(int year, int month, int day) {
  using namespace std::chrono;
  // The day count of the civil calendar from 1970-01-01, shifted to 1899-12-30.
  constexpr sys_days kOleEpoch = sys_days{1899y / December / 30};
  const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
  return static_cast<double>((date - kOleEpoch).count());
}

}  // namespace orvanth

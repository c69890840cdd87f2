// The wall clock of the tests: 2026-12-15 06:00:00 and the seconds set or added
// since, counted apart so that a day of 10-second steps adds up exactly.
#pragma once

#include "platform/moment.h"

namespace orvanth {

struct FakeClock : Clock {
  double seconds = 0;
  Moment Now() override { return 46371.25 + seconds / 86400.0; }
  Moment Today() override { return 46371.0; }
  void Advance(double by) { seconds += by; }
};

}  // namespace orvanth

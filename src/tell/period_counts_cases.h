// The counts of a period, as the history's and the state box's tests write
// them: each cause with its number of restarts, and the time without a window.
#pragma once

#include <initializer_list>
#include <utility>

#include "tell/studio_history.h"

namespace orvanth::testing {

inline PeriodCounts CountsOf(std::initializer_list<std::pair<Cause, int>> restarts, double seconds_without_window) {
  PeriodCounts counts;
  for (const auto& [cause, n] : restarts) counts.restarts[CauseIndex(cause)] = n;
  counts.seconds_without_window = seconds_without_window;
  return counts;
}

}  // namespace orvanth::testing

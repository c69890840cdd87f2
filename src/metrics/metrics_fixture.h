// One snapshot with every family filled in, for the text's test and for the
// sample that promtool checks (tests/prometheus/metrics_sample.cpp). Test code only.
#pragma once

#include "metrics/metrics_text.h"

namespace orvanth {

inline MetricsSnapshot FixtureSnapshot() {
  MetricsSnapshot s;
  s.work = {WorkReason::kHung, "hung: no answer for 42 s"};
  // daily-restart, button-restart, crashed, relaunched, hung, memory, blocked
  s.restarts = {1, 0, 2, 0, 3, 0, 0};
  s.studio_start_seconds = 1766060102.25;
  s.studio_memory_bytes = 1234567890123ULL;
  s.checks = {{"sign-in", true}, {"disk-space", false}, {"sleep", std::nullopt}};
  s.notifications_waiting = 2;
  s.notifications_dropped = 1;
  s.version = "1.2.0";
  s.updated_seconds = 1766060160.5;
  return s;
}

}  // namespace orvanth

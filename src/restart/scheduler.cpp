#include "restart/scheduler.h"

namespace orvanth {

void ScheduleNextRestart(Moment& next, WatchdogHost& host, Clock& clock) {
  const double restart_time = host.RestartTime();
  const Moment today = clock.Today();
  next = today + restart_time;
  const Moment now = clock.Now();
  if (now > next) next += 1.0;
}

void RunWatchdogTick(Moment& next, WatchdogHost& host, Clock& clock) {
  const Moment now = clock.Now();
  if (now > next) {
    host.CloseOrvanth();
    ScheduleNextRestart(next, host, clock);
  } else {
    host.EndOrvanthIfHung();
  }
  if (host.TargetWindowExists()) {
    host.SetTimerInterval(kWatchIntervalMs);
  } else {
    host.StartOrvanth();
    host.SetTimerInterval(kLaunchIntervalMs);
  }
}

bool RunWatchdogTickOnTargetEnd(Moment& next, WatchdogHost& host, Clock& clock, unsigned interval_ms) {
  if (interval_ms != kWatchIntervalMs) return false;
  RunWatchdogTick(next, host, clock);
  return true;
}

void MakeRestartDue(Moment& next, Clock& clock) { next = clock.Now() - 1.0; }

}  // namespace orvanth

/*
 * Keeps the moment of the next daily restart and ends the target once it has passed; the same tick
 * then launches it again if no window is left and nothing holds it back.
 */
#include "watch/scheduler.h"

namespace orvanth {

void ScheduleNextRestart(Moment& next, WatchdogHost& host, Clock& clock) {
  const double restart_time = host.RestartTime();
  const Moment today = clock.Today();
  next = today + restart_time;
  const Moment now = clock.Now();
  // With a restart time of 0.25, a call at noon (0.5) moves to tomorrow's 0.25.
  if (now > next) next += 1.0;
}

void RunWatchdogTick(Moment& next, WatchdogHost& host, Clock& clock) {
  const Moment now = clock.Now();
  if (now > next) {
    host.CloseOrvanth();
    // Only after the close: if that throws, the restart stays due for the next tick.
    ScheduleNextRestart(next, host, clock);
  } else {
    host.EndOrvanthIfNotWorking();
  }
  if (host.TargetWindowExists() || host.LaunchHeld()) {
    host.SetTimerInterval(kWatchIntervalMs);
  } else {
    host.StartOrvanth();
    host.SetTimerInterval(kLaunchIntervalMs);
  }
}


void MakeRestartDue(Moment& next, Clock& clock) { next = clock.Now() - 1.0; }

bool WatchdogTicker::Run(Moment& next, WatchdogHost& host, Clock& clock) {
  if (running_) return false;
  running_ = true;
  // A host call that throws ends the tick; the next one runs as usual.
  struct Release {
    bool& running;
    ~Release() { running = false; }
  } release{running_};
  RunWatchdogTick(next, host, clock);
  return true;
}

}  // namespace orvanth

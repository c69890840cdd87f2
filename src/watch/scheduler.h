// The daily restart schedule and the watchdog tick. The window owns the state
// (NextRestart, the timer, the time field); these functions hold the rules and
// reach everything else through WatchdogHost and Clock, so that they run the
// same under a fake clock in tests and under the local clock in the program.
#pragma once

#include "platform/moment.h"

namespace orvanth {

// Interval after a tick that found the target's main window; also the timer's initial interval.
inline constexpr unsigned kWatchIntervalMs = 1000;
// Interval after a tick that found no target window and asked for a launch.
inline constexpr unsigned kLaunchIntervalMs = 10000;

class WatchdogHost {
 public:
  virtual ~WatchdogHost() = default;
  // The restart time of day, 0 up to and including 1, read from the time field at each call.
  virtual double RestartTime() = 0;
  // True when a top-level window of the target's class exists.
  virtual bool TargetWindowExists() = 0;
  // End the target's process if its main window exists.
  virtual void CloseOrvanth() = 0;
  // Launch the target if its file exists.
  virtual void StartOrvanth() = 0;
  // True while the target's launch must wait (a crash loop's back-off, an
  // installer at work): the tick then launches nothing and looks again a second
  // later, so that the launch comes as soon as the wait is over.
  virtual bool LaunchHeld() { return false; }
  // End the target's process when its window stands but the studio does not
  // work: the first of the watch's conditions that holds (hung, stopped by a
  // box, past its memory) ends it; the tick's window test then launches it again.
  virtual void EndOrvanthIfNotWorking() {}
  virtual void SetTimerInterval(unsigned milliseconds) = 0;
};

// next := today + restart time, one day later when the current moment is strictly
// later than that. A moment equal to now stays on today. Reads the restart time,
// then today, then the current moment, in that order.
void ScheduleNextRestart(Moment& next, WatchdogHost& host, Clock& clock);

// One watchdog tick: when now is strictly later than `next`, end the target and
// reschedule, else end a hung target; then look for the target's window and set
// the interval to 1000 ms when it exists, else launch the target and set 10000 ms
// (or, while the launch is held back, launch nothing and set 1000 ms).
void RunWatchdogTick(Moment& next, WatchdogHost& host, Clock& clock);


// Restart now: next := now - 1 day, so that the next tick restarts the target and
// puts the schedule back on the daily restart time.
void MakeRestartDue(Moment& next, Clock& clock);

// The watchdog ticks of one window, one at a time. A call that a tick makes into
// the system may run a modal message loop of its own (a prompt of the shell, a
// wait for COM), and that loop dispatches the timer's next message while the tick
// is still running. Such an inner tick does nothing at all: it ends nothing,
// launches nothing and leaves the interval alone, so that launches and whatever
// they show never nest.
class WatchdogTicker {
 public:
  // RunWatchdogTick, unless a tick is running already; false when it did nothing.
  bool Run(Moment& next, WatchdogHost& host, Clock& clock);
  // The target's process ended and the keeper asks for the tick at once, so
  // that the studio is back without waiting for the next period (the keeper
  // holds back what must wait: a back-off, or a launch still within its 10
  // seconds). True when the tick ran.
  bool RunOnTargetEnd(Moment& next, WatchdogHost& host, Clock& clock) { return Run(next, host, clock); }
  // True from the start of a tick to its end, also when the tick ends by an exception.
  bool Running() const { return running_; }

 private:
  bool running_ = false;
};

}  // namespace orvanth

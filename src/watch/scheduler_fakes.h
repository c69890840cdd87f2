// The watchdog's schedule and tick on a wall clock that moves only when a test
// moves it, with a studio that a test ends, launches and hangs. Test code only.
#pragma once

#include <cstdint>

#include "watch/scheduler.h"

namespace orvanth::scheduler_testing {

inline constexpr std::int64_t kDayMs = 86400000;

inline std::int64_t Wall(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return static_cast<std::int64_t>(EncodeDate(y, mo, d)) * kDayMs + h * 3600000LL + mi * 60000LL +
         s * 1000LL + ms;
}

// A local wall clock that moves only when the test moves it. Built like the real
// one: the date and the time of day are encoded separately and added.
class FakeClock : public Clock {
 public:
  std::int64_t wall_ms = 0;
  Moment Now() override {
    return static_cast<double>(wall_ms / kDayMs) +
           static_cast<double>(wall_ms % kDayMs) / kMillisecondsPerDay;
  }
  Moment Today() override { return static_cast<double>(wall_ms / kDayMs); }
};

// A target that the watchdog can end and launch, and a window that follows it.
class FakeHost : public WatchdogHost {
 public:
  double restart_time = 0.0;
  bool running = false;
  bool window = false;
  bool file_exists = true;
  bool window_lingers_after_kill = false;
  bool hung = false;
  bool held = false;  // the launch waits
  int kills = 0;
  int hung_kills = 0;
  int launch_attempts = 0;
  int launches = 0;
  unsigned interval = kWatchIntervalMs;

  double RestartTime() override { return restart_time; }
  bool TargetWindowExists() override { return window; }
  void CloseOrvanth() override {
    if (!window) return;
    running = false;
    ++kills;
    window = window_lingers_after_kill;
  }
  void EndOrvanthIfNotWorking() override {
    if (!hung || !window) return;
    ++hung_kills;
    hung = false;
    running = false;
    window = window_lingers_after_kill;
  }
  void StartOrvanth() override {
    ++launch_attempts;
    if (!file_exists) return;
    ++launches;
    running = true;
    window = true;
  }
  bool LaunchHeld() override { return held; }
  void SetTimerInterval(unsigned ms) override { interval = ms; }
  // What a user closing the target does; a lingering window also goes here.
  void TargetGone() {
    running = false;
    window = false;
  }
};

// The window's side of the watchdog: NextRestart, the start-up's two steps, and a
// timer that ticks one interval after the last tick.
class Watchdog {
 public:
  FakeClock clock;
  FakeHost host;
  Moment next_restart = 0;

  void Start(std::int64_t wall_ms, double restart_time, bool target_running) {
    clock.wall_ms = wall_ms;
    host.restart_time = restart_time;
    host.running = host.window = target_running;
    ScheduleNextRestart(next_restart, host, clock);
    host.interval = kWatchIntervalMs;
  }
  // Waits one interval, then ticks.
  void Tick() {
    clock.wall_ms += host.interval;
    RunWatchdogTick(next_restart, host, clock);
  }
  // Ticks until the clock reaches `until`.
  void RunUntil(std::int64_t until) {
    while (clock.wall_ms + host.interval <= until) Tick();
  }
  void EditRestartTime(double t) {
    host.restart_time = t;
    ScheduleNextRestart(next_restart, host, clock);
  }
};

inline Moment At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return EncodeDate(y, mo, d) + EncodeTimeOfDay(h, mi, s, ms);
}

}  // namespace orvanth::scheduler_testing

#include "restart/scheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanth {
namespace {

constexpr std::int64_t kDayMs = 86400000;

std::int64_t Wall(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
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
  void EndOrvanthIfHung() override {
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

Moment At(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return EncodeDate(y, mo, d) + EncodeTimeOfDay(h, mi, s, ms);
}

TEST(ScheduleNextRestart, PicksTodayOrTomorrow) {
  const double four = EncodeTimeOfDay(4, 0, 0, 0);
  const struct {
    const char* name;
    std::int64_t now;
    double restart_time;
    Moment expected;
  } cases[] = {
      {"before today's time", Wall(2026, 12, 15, 3, 59, 59), four, At(2026, 12, 15, 4, 0, 0)},
      {"after today's time", Wall(2026, 12, 15, 4, 0, 1), four, At(2026, 12, 16, 4, 0, 0)},
      {"in the restart second, after its moment", Wall(2026, 12, 15, 4, 0, 0, 300), four,
       At(2026, 12, 16, 4, 0, 0)},
      {"exactly now stays today", Wall(2026, 12, 15, 4, 0, 0), four, At(2026, 12, 15, 4, 0, 0)},
      {"midnight at the start of the day", Wall(2026, 12, 15, 0, 0, 0, 1), 0.0,
       At(2026, 12, 16, 0, 0, 0)},
      {"time 1 is the coming midnight", Wall(2026, 12, 15, 23, 59, 59, 999), 1.0,
       At(2026, 12, 16, 0, 0, 0)},
      {"time 1 just after midnight", Wall(2026, 12, 16, 0, 0, 0, 1), 1.0, At(2026, 12, 17, 0, 0, 0)},
      {"year end", Wall(2026, 12, 31, 23, 0, 0), EncodeTimeOfDay(6, 30, 0, 0),
       At(2027, 1, 1, 6, 30, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog w;
    w.Start(c.now, c.restart_time, true);
    EXPECT_DOUBLE_EQ(w.next_restart, c.expected);
  }
}

TEST(Watchdog, RestartsOnceADayAtTheRestartTime) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 3, 59, 50), EncodeTimeOfDay(4, 0, 0, 0), true);
  w.RunUntil(Wall(2026, 12, 15, 4, 0, 0));
  EXPECT_EQ(w.host.kills, 0) << "the restart moment itself is not yet past";
  w.Tick();
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_EQ(w.host.launches, 1) << "the window was gone at once, so the same tick launches";
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 16, 4, 0, 0));
  w.RunUntil(Wall(2026, 12, 16, 3, 59, 0));
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_EQ(w.host.interval, kWatchIntervalMs);
  w.RunUntil(Wall(2026, 12, 16, 4, 0, 5));
  EXPECT_EQ(w.host.kills, 2);
}

TEST(Watchdog, StartedAfterTodaysTimeMakesNothingUp) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), false);
  w.Tick();
  EXPECT_EQ(w.host.kills, 0);
  EXPECT_EQ(w.host.launches, 1) << "a target that is not running is launched at the first tick";
  w.RunUntil(Wall(2026, 12, 16, 3, 59, 59));
  EXPECT_EQ(w.host.kills, 0);
  w.RunUntil(Wall(2026, 12, 16, 4, 0, 2));
  EXPECT_EQ(w.host.kills, 1);
}

TEST(Watchdog, EditsOfTheRestartTime) {
  const struct {
    const char* name;
    double new_time;
    int kills_at_once;
    int kills_by_end_of_day;
    int kills_next_day;
  } cases[] = {
      {"later than now restarts today", EncodeTimeOfDay(15, 0, 0, 0), 0, 1, 2},
      {"earlier than now waits for tomorrow", EncodeTimeOfDay(9, 0, 0, 0), 0, 0, 1},
      {"exactly now restarts at the next tick", EncodeTimeOfDay(12, 0, 0, 0), 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog w;
    w.Start(Wall(2026, 12, 15, 11, 59, 59), EncodeTimeOfDay(4, 0, 0, 0), true);
    w.Tick();  // 12:00:00.000
    w.EditRestartTime(c.new_time);
    w.Tick();
    EXPECT_EQ(w.host.kills, c.kills_at_once);
    w.RunUntil(Wall(2026, 12, 15, 23, 59, 0));
    EXPECT_EQ(w.host.kills, c.kills_by_end_of_day);
    w.RunUntil(Wall(2026, 12, 16, 23, 59, 0));
    EXPECT_EQ(w.host.kills, c.kills_next_day);
  }
}

TEST(Watchdog, RestartTimeOneRestartsAtEveryMidnight) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 23, 59, 58), 1.0, true);
  w.RunUntil(Wall(2026, 12, 16, 0, 0, 0));
  EXPECT_EQ(w.host.kills, 0);
  w.Tick();
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 17, 0, 0, 0));
}

TEST(Watchdog, RestartNow) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 8, 0, 0), EncodeTimeOfDay(20, 0, 0, 0), true);
  w.Tick();
  MakeRestartDue(w.next_restart, w.clock);
  MakeRestartDue(w.next_restart, w.clock);
  EXPECT_EQ(w.host.kills, 0) << "the click itself does nothing to the target";
  w.Tick();
  EXPECT_EQ(w.host.kills, 1) << "pressed twice before a tick: one restart";
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 15, 20, 0, 0)) << "back on the daily schedule";
  w.RunUntil(Wall(2026, 12, 15, 8, 1, 0));
  EXPECT_EQ(w.host.kills, 1);
  MakeRestartDue(w.next_restart, w.clock);
  w.Tick();
  EXPECT_EQ(w.host.kills, 2) << "pressed again after the restart tick: another restart";
  w.RunUntil(Wall(2026, 12, 15, 20, 0, 5));
  EXPECT_EQ(w.host.kills, 3) << "the evening restart still happens";
}

TEST(Watchdog, RestartNowWhileTheTargetIsDown) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 8, 0, 0), EncodeTimeOfDay(20, 0, 0, 0), true);
  w.host.file_exists = false;
  w.host.TargetGone();
  w.Tick();
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
  w.host.file_exists = true;
  MakeRestartDue(w.next_restart, w.clock);
  w.Tick();
  EXPECT_EQ(w.host.kills, 0);
  EXPECT_EQ(w.host.launches, 1);
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 15, 20, 0, 0));
}

TEST(Watchdog, ClockSetForwardPastTheRestartRestartsOnce) {
  const struct {
    const char* name;
    std::int64_t jump_to;
    Moment expected_next;
  } cases[] = {
      {"a few hours, before the time on the new date", Wall(2026, 12, 18, 2, 0, 0),
       At(2026, 12, 18, 4, 0, 0)},
      {"days, after the time on the new date", Wall(2026, 12, 18, 9, 0, 0),
       At(2026, 12, 19, 4, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog w;
    w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), true);
    w.Tick();
    w.clock.wall_ms = c.jump_to - w.host.interval;
    w.Tick();
    EXPECT_EQ(w.host.kills, 1);
    EXPECT_DOUBLE_EQ(w.next_restart, c.expected_next);
    w.RunUntil(c.jump_to + 60000);
    EXPECT_EQ(w.host.kills, 1);
  }
}

TEST(Watchdog, ClockSetBackAfterTheRestartDoesNotRepeatIt) {
  // Both an hour set back by hand and the hour that repeats when daylight saving time ends.
  Watchdog w;
  w.Start(Wall(2026, 10, 25, 2, 20, 0), EncodeTimeOfDay(2, 30, 0, 0), true);
  w.RunUntil(Wall(2026, 10, 25, 2, 59, 59));
  EXPECT_EQ(w.host.kills, 1);
  w.clock.wall_ms = Wall(2026, 10, 25, 2, 0, 0);
  w.RunUntil(Wall(2026, 10, 25, 3, 30, 0));
  EXPECT_EQ(w.host.kills, 1);
}

TEST(Watchdog, RestartInsideTheSkippedHourHappensAfterTheJump) {
  Watchdog w;
  w.Start(Wall(2026, 3, 29, 1, 59, 0), EncodeTimeOfDay(2, 30, 0, 0), true);
  w.RunUntil(Wall(2026, 3, 29, 1, 59, 59));
  EXPECT_EQ(w.host.kills, 0);
  w.clock.wall_ms = Wall(2026, 3, 29, 3, 0, 0) - w.host.interval;  // the wall clock skips 02:00-03:00
  w.Tick();
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 3, 30, 2, 30, 0));
}

TEST(Watchdog, ClockSetBackByMoreThanADay) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), true);
  w.clock.wall_ms = Wall(2026, 12, 12, 9, 0, 0);
  w.RunUntil(Wall(2026, 12, 14, 9, 0, 0));
  EXPECT_EQ(w.host.kills, 0) << "the old restart moment still lies ahead";
  w.EditRestartTime(EncodeTimeOfDay(10, 0, 0, 0));
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 14, 10, 0, 0)) << "an edit recomputes from the new clock";
  w.RunUntil(Wall(2026, 12, 14, 10, 0, 2));
  EXPECT_EQ(w.host.kills, 1);
}

TEST(Watchdog, TargetClosedByTheUserIsLaunchedAtTheNextTick) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), true);
  w.Tick();
  w.host.TargetGone();
  const auto closed_at = w.clock.wall_ms;
  w.Tick();
  EXPECT_EQ(w.host.launches, 1);
  EXPECT_LE(w.clock.wall_ms - closed_at, 1000);
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
  w.Tick();
  EXPECT_EQ(w.host.interval, kWatchIntervalMs);
}

TEST(Watchdog, WindowThatLingersAfterTheKillIsRelaunchedNextTick) {
  Watchdog w;
  w.host.window_lingers_after_kill = true;
  w.Start(Wall(2026, 12, 15, 3, 59, 59), EncodeTimeOfDay(4, 0, 0, 0), true);
  w.Tick();
  w.Tick();
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_EQ(w.host.launch_attempts, 0);
  EXPECT_EQ(w.host.interval, kWatchIntervalMs);
  w.host.TargetGone();
  w.Tick();
  EXPECT_EQ(w.host.launches, 1);
}

TEST(Watchdog, MissingExecutableIsTriedEveryTenSeconds) {
  Watchdog w;
  w.host.file_exists = false;
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), false);
  w.RunUntil(Wall(2026, 12, 15, 9, 1, 1));
  EXPECT_EQ(w.host.launches, 0);
  EXPECT_EQ(w.host.launch_attempts, 7);  // at 9:00:01 and every 10 s after
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
}

TEST(Watchdog, SlowTargetIsLaunchedAgainAfterTenSeconds) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), false);
  w.Tick();
  w.host.window = false;  // started, but its window has not shown yet
  w.Tick();
  EXPECT_EQ(w.host.launch_attempts, 2);
}


// A host that, inside one of its calls, starts another tick of the same ticker,
// as a modal loop inside that call would by dispatching the timer's next message.
// It notes what the inner tick did to the host: the calls it made, the ends, the
// launches, the interval and the moment it left behind.
class ReenteringHost : public FakeHost {
 public:
  enum Call { kRestartTime, kWindow, kClose, kStart, kSetInterval };

  ReenteringHost(WatchdogTicker& ticker, Moment& next, Clock& clock, Call inside)
      : ticker_(ticker), next_(next), clock_(clock), inside_(inside) {}

  bool inner_ran = true;
  bool reentered = false;
  int calls = 0;
  int calls_by_inner = -1;
  int kills_by_inner = -1;
  int launch_attempts_by_inner = -1;
  bool interval_changed_by_inner = true;
  bool moment_changed_by_inner = true;

  double RestartTime() override {
    Enter(kRestartTime);
    return FakeHost::RestartTime();
  }
  bool TargetWindowExists() override {
    Enter(kWindow);
    return FakeHost::TargetWindowExists();
  }
  void CloseOrvanth() override {
    Enter(kClose);
    FakeHost::CloseOrvanth();
  }
  void StartOrvanth() override {
    Enter(kStart);
    FakeHost::StartOrvanth();
  }
  void SetTimerInterval(unsigned ms) override {
    Enter(kSetInterval);
    FakeHost::SetTimerInterval(ms);
  }

 private:
  void Enter(Call call) {
    ++calls;
    if (call != inside_ || reentered) return;
    reentered = true;
    const int calls_before = calls;
    const int kills_before = kills;
    const int launch_attempts_before = launch_attempts;
    const unsigned interval_before = interval;
    const Moment next_before = next_;
    inner_ran = ticker_.Run(next_, *this, clock_);
    calls_by_inner = calls - calls_before;
    kills_by_inner = kills - kills_before;
    launch_attempts_by_inner = launch_attempts - launch_attempts_before;
    interval_changed_by_inner = interval != interval_before;
    moment_changed_by_inner = next_ != next_before;
  }

  WatchdogTicker& ticker_;
  Moment& next_;
  Clock& clock_;
  Call inside_;
};

TEST(WatchdogTicker, ATickThatStartsWhileAnotherRunsDoesNothing) {
  // Each tick is a restart that is due with no studio window, so that a tick
  // that ran would read the restart time, end, look, launch and set the interval.
  const struct {
    const char* name;
    ReenteringHost::Call inside;
  } cases[] = {
      {"while the restart time is read", ReenteringHost::kRestartTime},
      {"while the studio is ended", ReenteringHost::kClose},
      {"while its window is looked for", ReenteringHost::kWindow},
      {"while the shell launches it (a prompt, a COM wait)", ReenteringHost::kStart},
      {"while the interval is set", ReenteringHost::kSetInterval},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    clock.wall_ms = Wall(2026, 12, 15, 9, 0, 0);
    Moment next = 0;
    WatchdogTicker ticker;
    ReenteringHost host(ticker, next, clock, c.inside);
    host.restart_time = EncodeTimeOfDay(4, 0, 0, 0);
    host.interval = kWatchIntervalMs;
    MakeRestartDue(next, clock);
    EXPECT_TRUE(ticker.Run(next, host, clock));
    ASSERT_TRUE(host.reentered);
    EXPECT_FALSE(host.inner_ran);
    EXPECT_EQ(host.calls_by_inner, 0) << "the inner tick asked the host for something";
    EXPECT_EQ(host.kills_by_inner, 0);
    EXPECT_EQ(host.launch_attempts_by_inner, 0);
    EXPECT_FALSE(host.interval_changed_by_inner);
    EXPECT_FALSE(host.moment_changed_by_inner);
    // The outer tick did its whole work, once.
    EXPECT_EQ(host.launch_attempts, 1);
    EXPECT_EQ(host.interval, kLaunchIntervalMs);
    EXPECT_DOUBLE_EQ(next, At(2026, 12, 16, 4, 0, 0));
    EXPECT_FALSE(ticker.Running());
    // Once it is over, the next tick runs as usual.
    clock.wall_ms += kLaunchIntervalMs;
    host.TargetGone();
    EXPECT_TRUE(ticker.Run(next, host, clock));
    EXPECT_EQ(host.launch_attempts, 2);
  }
}

// A launch that ends by an exception (the timer refused, the log in trouble).
class ThrowingHost : public FakeHost {
 public:
  bool throw_on_start = true;
  void StartOrvanth() override {
    FakeHost::StartOrvanth();
    if (throw_on_start) throw std::runtime_error("launch failed");
  }
};

TEST(WatchdogTicker, ATickEndedByAnExceptionLetsTheNextOneRun) {
  FakeClock clock;
  clock.wall_ms = Wall(2026, 12, 15, 9, 0, 0);
  ThrowingHost host;
  host.restart_time = EncodeTimeOfDay(4, 0, 0, 0);
  Moment next = 0;
  ScheduleNextRestart(next, host, clock);
  WatchdogTicker ticker;
  EXPECT_THROW(ticker.Run(next, host, clock), std::runtime_error);
  EXPECT_FALSE(ticker.Running());
  host.throw_on_start = false;
  host.TargetGone();
  clock.wall_ms += kLaunchIntervalMs;
  EXPECT_TRUE(ticker.Run(next, host, clock));
  EXPECT_EQ(host.launch_attempts, 2);
  EXPECT_EQ(host.interval, kLaunchIntervalMs);
}

TEST(Watchdog, HungTargetIsEndedAndLaunchedInTheSameTick) {
  const struct {
    const char* name;
    bool lingers;
    int launches_at_once;
  } cases[] = {
      {"its window goes with the process", false, 1},
      {"its window lingers a moment", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog w;
    w.Start(Wall(2026, 12, 15, 8, 0, 0), EncodeTimeOfDay(20, 0, 0, 0), true);
    w.host.window_lingers_after_kill = c.lingers;
    w.host.hung = true;
    w.Tick();
    EXPECT_EQ(w.host.hung_kills, 1);
    EXPECT_EQ(w.host.kills, 0) << "no daily restart";
    EXPECT_EQ(w.host.launches, c.launches_at_once);
    if (c.lingers) {
      w.host.TargetGone();
      w.Tick();
      EXPECT_EQ(w.host.launches, 1) << "the launch follows at the next tick";
    }
    EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
    EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 15, 20, 0, 0)) << "the day's restart stays";
  }
}

TEST(Watchdog, DailyRestartTakesPrecedenceOverAHungTarget) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 3, 59, 59), EncodeTimeOfDay(4, 0, 0, 0), true);
  w.Tick();  // 04:00:00.000, not yet past
  w.host.hung = true;
  w.Tick();
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_EQ(w.host.hung_kills, 0) << "one end per tick";
  EXPECT_EQ(w.host.launches, 1);
}

TEST(Watchdog, TargetEndedFromOutside) {
  const struct {
    const char* name;
    bool just_launched;
    bool tick_runs;
  } cases[] = {
      {"while watched every second: launched at once", false, true},
      {"within 10 seconds after a launch: left to the 10-second period", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog w;
    w.Start(Wall(2026, 12, 15, 8, 0, 0), EncodeTimeOfDay(20, 0, 0, 0), !c.just_launched);
    w.Tick();  // finds the window, or launches
    const int launches = w.host.launches;
    w.clock.wall_ms += 300;
    w.host.TargetGone();
    WatchdogTicker ticker;
    EXPECT_EQ(ticker.RunOnTargetEnd(w.next_restart, w.host, w.clock, w.host.interval), c.tick_runs);
    EXPECT_EQ(w.host.launches, launches + (c.tick_runs ? 1 : 0));
    EXPECT_EQ(w.host.kills, 0);
  }
}

}  // namespace
}  // namespace orvanth

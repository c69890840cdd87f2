/*
 * Drives the schedule and the tick through a simulated wall clock and a simulated studio, then
 * reads the host's counters, its timer interval and next_restart. Start computes the first restart
 * moment without ticking, and a tick first moves the clock by the interval the previous tick left
 * behind. Times in the tests therefore depend on the pace: 1 s while watching, 10 s after a launch
 * attempt. State set on the host or the clock between ticks is what the next tick finds, so the
 * order of those lines is part of each scenario.
 */
#include "watch/scheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "watch/scheduler_fakes.h"

namespace orvanth {
namespace {

using namespace scheduler_testing;
// A restart moment is the date plus a fraction of a day, and it moves to tomorrow only once the
// clock is strictly past it. The fractions 0.0 and 1.0 both mean midnight but count from different
// ends of the day: on December 15, 0.0 gives the midnight that began the day, 1.0 the one that
// ends it.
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
    // No tick runs here, so next_restart holds just what ScheduleNextRestart computed.
    w.Start(c.now, c.restart_time, true);
    EXPECT_DOUBLE_EQ(w.next_restart, c.expected);
  }
}

TEST(Watchdog, RestartsOnceADayAtTheRestartTime) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 3, 59, 50), EncodeTimeOfDay(4, 0, 0, 0), true);
  // Ten ticks of 1 s, the last at exactly 04:00:00, because RunUntil includes its end.
  w.RunUntil(Wall(2026, 12, 15, 4, 0, 0));
  EXPECT_EQ(w.host.kills, 0) << "the restart moment itself is not yet past";
  w.Tick();
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_EQ(w.host.launches, 1) << "the window was gone at once, so the same tick launches";
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 16, 4, 0, 0));
  // The tick at 04:00:11 finds the window again and returns to the 1 s pace, which holds through
  // the night.
  w.RunUntil(Wall(2026, 12, 16, 3, 59, 0));
  EXPECT_EQ(w.host.kills, 1);
  EXPECT_EQ(w.host.interval, kWatchIntervalMs);
  // Due at 04:00:01. The launch then sets the 10 s pace, so the next tick would fall at 04:00:11,
  // after this run ends.
  w.RunUntil(Wall(2026, 12, 16, 4, 0, 5));
  EXPECT_EQ(w.host.kills, 2);
}

TEST(Watchdog, StartedAfterTodaysTimeMakesNothingUp) {
  Watchdog w;
  // 04:00 has passed, so the schedule starts at December 16. Were it today's 04:00, the first tick
  // would find a restart overdue.
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), false);
  w.Tick();
  EXPECT_EQ(w.host.kills, 0);
  EXPECT_EQ(w.host.launches, 1) << "a target that is not running is launched at the first tick";
  w.RunUntil(Wall(2026, 12, 16, 3, 59, 59));
  EXPECT_EQ(w.host.kills, 0);
  w.RunUntil(Wall(2026, 12, 16, 4, 0, 2));
  EXPECT_EQ(w.host.kills, 1);
}

// An edit replaces the pending moment by the same rule as at start-up. Before the edit it is 04:00
// on December 16; at 12:00:00 an edit to 15:00 brings it back to today, while 09:00 puts it at
// tomorrow's 09:00. The kill counts are cumulative, so 0, 1, 2 means one restart on each day.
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

// The fraction 1.0 is added to the date of the tick. At 00:00:01 on December 16 the date has
// already changed, so the next moment is the start of December 17, not the midnight just passed.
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
  // The request lives only in next_restart, so a second press before the tick leaves nothing extra
  // to count. The tick that serves it computes the daily moment anew, which at 08:00:02 is still
  // today's 20:00.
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

// A request made while no window stands is used up by the launch. If it stayed pending, a later
// tick would end the studio just started.
TEST(Watchdog, RestartNowWhileTheTargetIsDown) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 8, 0, 0), EncodeTimeOfDay(20, 0, 0, 0), true);
  w.host.file_exists = false;
  w.host.TargetGone();
  w.Tick();
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
  w.host.file_exists = true;
  MakeRestartDue(w.next_restart, w.clock);
  // Comes 10 s after the failed attempt, at 08:00:11. CloseOrvanth counts nothing without a
  // window, hence no kill.
  w.Tick();
  EXPECT_EQ(w.host.kills, 0);
  EXPECT_EQ(w.host.launches, 1);
  EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 15, 20, 0, 0));
}

// However many restart moments the jump passes, one restart covers them. The pending one is 04:00
// on December 16; landing on December 18 at 02:00 also skips the 17th's, and the next is computed
// from the new date.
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
    // Tick adds the interval before it runs, so taking it off here makes the tick land exactly on
    // jump_to.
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
  // The restart at 02:30:01 already moved next_restart to October 26, so passing 02:30 a second
  // time finds nothing due.
  w.clock.wall_ms = Wall(2026, 10, 25, 2, 0, 0);
  w.RunUntil(Wall(2026, 10, 25, 3, 30, 0));
  EXPECT_EQ(w.host.kills, 1);
}

// No tick ever sees a time between 02:00 and 03:00. The restart still happens because the test is
// whether the moment is past, not whether the clock shows it: 03:00:00 is later than 02:30.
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
  // Passes 04:00 on December 13 and 14 without a restart, since the stored moment is 04:00 on
  // December 16 and ticks do not recompute it while it lies ahead.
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
  // Holds only at the watch pace; a tick left at the 10 s pace would come too late.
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
  // Counts attempts rather than launches, which shows that StartOrvanth was not called at all
  // while the old window stood.
  EXPECT_EQ(w.host.launch_attempts, 0);
  EXPECT_EQ(w.host.interval, kWatchIntervalMs);
  // The old window finally disappears, and the unchanged 1 s pace lets the launch follow at
  // 04:00:02.
  w.host.TargetGone();
  w.Tick();
  EXPECT_EQ(w.host.launches, 1);
}

TEST(Watchdog, MissingExecutableIsTriedEveryTenSeconds) {
  Watchdog w;
  w.host.file_exists = false;
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), false);
  // The end is included, so the attempts fall at 09:00:01, :11, :21, :31, :41, :51 and 09:01:01.
  w.RunUntil(Wall(2026, 12, 15, 9, 1, 1));
  EXPECT_EQ(w.host.launches, 0);
  EXPECT_EQ(w.host.launch_attempts, 7);  // at 9:00:01 and every 10 s after
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
}

// The window decides, not the process: the host still has running set, yet the tick at 09:00:11
// launches again. The 10 s pace is the time a slow studio gets to show its window.
TEST(Watchdog, SlowTargetIsLaunchedAgainAfterTenSeconds) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 9, 0, 0), EncodeTimeOfDay(4, 0, 0, 0), false);
  w.Tick();
  w.host.window = false;  // started, but its window has not shown yet
  w.Tick();
  EXPECT_EQ(w.host.launch_attempts, 2);
}



// Ending a hung studio is separate from the daily restart: it has its own counter and leaves
// next_restart alone. Whether the launch shares the tick depends on the window being gone by then.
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
    // True on both paths, since the latest tick launched in either case.
    EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
    EXPECT_DOUBLE_EQ(w.next_restart, At(2026, 12, 15, 20, 0, 0)) << "the day's restart stays";
  }
}

// The order shows in the counters. Had the hung check run first, it would have taken the window
// away, and CloseOrvanth would then have counted no kill.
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

TEST(Watchdog, TargetEndedFromOutsideIsLaunchedAtOnce) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 8, 0, 0), EncodeTimeOfDay(20, 0, 0, 0), true);
  w.Tick();
  w.clock.wall_ms += 300;
  w.host.TargetGone();
  WatchdogTicker ticker;
  // Runs without moving the clock, unlike Tick, so the launch comes at 08:00:01.300 instead of
  // waiting out the rest of the second.
  EXPECT_TRUE(ticker.RunOnTargetEnd(w.next_restart, w.host, w.clock));
  EXPECT_EQ(w.host.launches, 1);
  EXPECT_EQ(w.host.kills, 0);
}

// A held launch is not an attempt, so it must not switch to the 10 s pace. Thirty ticks pass while
// held, and the release at 08:00:30 is acted on at 08:00:31.
TEST(Watchdog, HeldLaunchIsLookedAtEverySecondAndGoesWhenReleased) {
  Watchdog w;
  w.Start(Wall(2026, 12, 15, 8, 0, 0), EncodeTimeOfDay(20, 0, 0, 0), false);
  w.host.held = true;
  w.RunUntil(Wall(2026, 12, 15, 8, 0, 30));
  EXPECT_EQ(w.host.launch_attempts, 0);
  EXPECT_EQ(w.host.interval, kWatchIntervalMs);
  w.host.held = false;
  const auto released_at = w.clock.wall_ms;
  w.Tick();
  EXPECT_EQ(w.host.launches, 1);
  EXPECT_LE(w.clock.wall_ms - released_at, 1000);
  EXPECT_EQ(w.host.interval, kLaunchIntervalMs);
}

}  // namespace
}  // namespace orvanth

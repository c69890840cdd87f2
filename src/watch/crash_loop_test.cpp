// A crash loop on a fake steady count: which ends are told and which counted,
// how long each launch waits, what ends the loop, and its lines.
#include "watch/crash_loop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "watch/studio_keeper_fakes.h"

namespace orvanth {
namespace {

using keeper_testing::Lines;

constexpr std::uint32_t kAccessViolation = 0xC0000005;

TEST(CrashLoop, TheBackOffGrowsToFiveMinutesAndStaysThere) {
  const std::uint64_t s = 1000;
  const std::uint64_t expected[] = {0, 0, 10 * s, 30 * s, 60 * s, 120 * s, 300 * s, 300 * s, 300 * s, 300 * s};
  for (int n = 0; n < 10; ++n) EXPECT_EQ(BackOffMs(n), expected[n]) << n << " quick crashes in a row";
  EXPECT_EQ(BackOffMs(100000), 300 * s);
  EXPECT_EQ(WaitText(10 * s), "10 s");
  EXPECT_EQ(WaitText(60 * s), "1 min");
  EXPECT_EQ(WaitText(300 * s), "5 min");
}

// Drives a loop launch by launch: each step is one launch and the end that
// follows it, the launch coming as soon as no back-off holds it.
struct Driver {
  Lines log;
  CrashLoop loop{log};
  std::uint64_t now = 1000000;
  Moment wall = EncodeDate(2026, 12, 17) + EncodeTimeOfDay(14, 3, 0, 0);

  void Advance(std::uint64_t ms) {
    now += ms;
    wall += static_cast<double>(ms) / kMillisecondsPerDay;
  }
  // The launch, once the back-off lets it go: how long it waited.
  std::uint64_t Launch() {
    std::uint64_t waited = 0;
    while (loop.Holds(now)) {
      Advance(1000);
      waited += 1000;
    }
    loop.Launched(now);
    return waited;
  }
  // `kind`: C a crash and E another end, each 1.5 s after the launch; c and e
  // the same 90 s after it. True when the end is told as ever.
  bool End(char kind) {
    const bool quick = kind == 'C' || kind == 'E';
    const bool crashed = kind == 'C' || kind == 'c';
    Advance(quick ? 1500 : 90000);
    return loop.Ended({now, wall, crashed ? kAccessViolation : 0u, crashed, false});
  }
};

TEST(CrashLoop, QuickCrashesAreBackedOffAndTheThirdQuickEndInARowIsOneLoop) {
  const struct {
    const char* name;
    const char* ends;
    std::vector<std::uint64_t> waits_s;  // before each launch after the first
    std::vector<bool> told;              // each end told as ever
  } cases[] = {
      {"one crash: launched again at once", "C", {}, {true}},
      {"crashes in a row wait ever longer, up to 5 min", "CCCCCCCC", {0, 10, 30, 60, 120, 300, 300},
       {true, true, false, false, false, false, false, false}},
      {"other ends are launched again at once, however often", "EEEEE", {0, 0, 0, 0}, {true, true, false, false, false}},
      {"an end between two crashes breaks their row", "CECEC", {0, 0, 0, 0}, {true, true, false, false, false}},
      {"a crash after a minute breaks the row and is told", "CCcCC", {0, 10, 0, 0}, {true, true, true, true, true}},
      {"an end after a minute breaks the row", "EEeEE", {0, 0, 0, 0}, {true, true, true, true, true}},
      {"slow crashes are no loop", "cccc", {0, 0, 0}, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    std::vector<std::uint64_t> waits;
    std::vector<bool> told;
    for (const char* end = c.ends; *end; ++end) {
      const std::uint64_t waited = d.Launch();
      if (end != c.ends) waits.push_back(waited / 1000);
      told.push_back(d.End(*end));
    }
    EXPECT_EQ(waits, c.waits_s);
    EXPECT_EQ(told, c.told);
    const bool loop = std::find(c.told.begin(), c.told.end(), false) != c.told.end();
    EXPECT_EQ(d.log.Count("The studio ends soon after each launch: 3 times since 14:03:"), loop ? 1 : 0);
    EXPECT_EQ(d.loop.Told(), loop);
  }
}

TEST(CrashLoop, ItsLineTellsTheCountTheLastCodeAndTheNextLaunch) {
  Driver crashes;
  for (const char kind : {'C', 'C', 'C'}) {
    crashes.Launch();
    crashes.End(kind);
  }
  ASSERT_EQ(crashes.log.lines.size(), 1u);
  EXPECT_EQ(crashes.log.lines[0],
            "The studio ends soon after each launch: 3 times since 14:03:01, last exit code 0xC0000005 (access "
            "violation); next launch in 30 s");
  EXPECT_EQ(crashes.log.kinds[0], LogEvent::kCrashLoop);
  const std::optional<LoopState> state = crashes.loop.State(crashes.now + 5000);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->ends, 3);
  EXPECT_EQ(state->last_code, kAccessViolation);
  EXPECT_EQ(state->next_launch_in_ms, 25000u);
  EXPECT_EQ(FormatMoment(state->since), "2026-12-17 14:03:01");

  Driver ends;
  for (const char kind : {'E', 'E', 'E'}) {
    ends.Launch();
    ends.End(kind);
  }
  ASSERT_EQ(ends.log.lines.size(), 1u);
  EXPECT_EQ(ends.log.lines[0],
            "The studio ends soon after each launch: 3 times since 14:03:01, last exit code 0; launched again at once");
  EXPECT_FALSE(ends.loop.State(ends.now)->next_launch_in_ms);
}

// A day of a studio that crashes at each launch: one warning, then a summary
// an hour at most, in the log alone.
TEST(CrashLoop, ADayOfCrashesIsOneWarningAndASummaryAnHour) {
  Driver d;
  const std::uint64_t start = d.now;
  int launches = 0;
  while (d.now - start < 24ull * 3600 * 1000) {
    d.Launch();
    d.End('C');
    ++launches;
  }
  EXPECT_EQ(d.log.Count("The studio ends soon after each launch"), 1);
  const int summaries = d.log.Count("The studio still ends soon after each launch");
  EXPECT_GE(summaries, 22);
  EXPECT_LE(summaries, 24);
  for (std::size_t i = 1; i < d.log.kinds.size(); ++i) EXPECT_EQ(d.log.kinds[i], LogEvent::kNote) << d.log.lines[i];
  EXPECT_GT(launches, 280) << "never given up: every 5 minutes";
  EXPECT_LT(launches, 300);
}

TEST(CrashLoop, TenMinutesOfRunningEndTheLoopAndTheCountStartsAfresh) {
  Driver d;
  for (int i = 0; i < 4; ++i) {
    d.Launch();
    d.End('C');
  }
  d.Launch();
  d.loop.Running(d.now);  // a tick that sees the window
  d.Advance(kLoopOverMs - 1000);
  d.loop.Running(d.now);
  EXPECT_TRUE(d.loop.Told()) << "not yet 10 minutes since the launch";
  d.Advance(1000);
  d.loop.Running(d.now);
  EXPECT_FALSE(d.loop.Told());
  ASSERT_FALSE(d.log.lines.empty());
  EXPECT_EQ(d.log.kinds.back(), LogEvent::kCrashLoopEnded);
  EXPECT_EQ(d.log.lines.back(),
            "The studio has run for 10 minutes: the crash loop is over (4 ends in all, from 14:03:01 to 14:03:46)");
  // Afresh: the next crash is launched again at once, and told as ever.
  EXPECT_TRUE(d.End('c'));
  EXPECT_EQ(d.Launch(), 0u);
  EXPECT_TRUE(d.End('C'));
  EXPECT_EQ(d.Launch(), 0u);
}

TEST(CrashLoop, ARestartAskedForOrMadeStartsTheCountAfresh) {
  const struct {
    const char* name;
    int crashes;
    bool told_over;
  } cases[] = {
      {"during the back-off, before the loop", 2, false},
      {"during a told loop", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Driver d;
    for (int i = 0; i < c.crashes; ++i) {
      d.Launch();
      d.End('C');
    }
    ASSERT_TRUE(d.loop.Holds(d.now));
    d.loop.Reset("after the restart asked for with the button");
    EXPECT_FALSE(d.loop.Holds(d.now)) << "the launch goes at once";
    EXPECT_FALSE(d.loop.Told());
    EXPECT_EQ(d.log.Count("The crash loop's count starts afresh, after the restart asked for with the button ("),
              c.told_over ? 1 : 0);
    EXPECT_EQ(d.Launch(), 0u);
    EXPECT_TRUE(d.End('C'));
    EXPECT_EQ(d.Launch(), 0u) << "the first crash of a new row";
  }
}

}  // namespace
}  // namespace orvanth

#include "watch/studio_work_rule.h"

#include <gtest/gtest.h>

#include "watch/studio_keeper_fakes.h"

namespace orvanth {
namespace {

using keeper_testing::Keeper;

// "Works", decided once: each fact that stops the studio working, and which
// comes first when several hold.
TEST(StudioWork, EachReasonAndWhichComesFirst) {
  const BoxText box{"OrvanthStudio", "Access violation"};
  const StudioWork missing{WorkReason::kMissing, "missing: C:\\S\\s.exe"};
  const struct {
    const char* name;
    WorkSight sight;
    WorkReason reason;
    const char* words;
  } cases[] = {
      {"window, answered", {.window = true, .silent_ms = std::nullopt, .box = std::nullopt, .trouble = std::nullopt},
       WorkReason::kWorks, "works"},
      {"a question waiting for less than 5 s", {.window = true, .silent_ms = 4999, .box = {}, .trouble = {}},
       WorkReason::kWorks, "works"},
      {"a question waiting 5 s", {.window = true, .silent_ms = 5000, .box = {}, .trouble = {}}, WorkReason::kHung,
       "hung: no answer for 5 s"},
      {"hung before its box", {.window = true, .silent_ms = 42000, .box = box, .trouble = {}}, WorkReason::kHung,
       "hung: no answer for 42 s"},
      {"a box", {.window = true, .silent_ms = 100, .box = box, .trouble = {}}, WorkReason::kBlocked,
       "blocked: the box 'OrvanthStudio: Access violation'"},
      {"a crash loop told, its window there",
       {.window = true, .silent_ms = {}, .box = {}, .crash_loop = true, .trouble = {}}, WorkReason::kCrashLoop,
       "crash-loop: it ends soon after each launch"},
      {"no window, nothing known", {.silent_ms = {}, .box = {}, .trouble = {}}, WorkReason::kStarting, "starting"},
      {"no window, the journal's trouble", {.silent_ms = {}, .box = {}, .trouble = missing}, WorkReason::kMissing,
       "missing: C:\\S\\s.exe"},
      {"an installer before the trouble", {.silent_ms = {}, .box = {}, .installer = true, .trouble = missing},
       WorkReason::kInstaller, "installer: its launch waits for an installer at work"},
      {"the watchdog closing, whatever else",
       {.stopped = true, .window = true, .silent_ms = 60000, .box = {}, .crash_loop = true, .trouble = missing},
       WorkReason::kStopped, "stopped: the watchdog is closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StudioWork work = DecideWork(c.sight);
    EXPECT_EQ(work.reason, c.reason);
    EXPECT_EQ(work.words, c.words);
    EXPECT_EQ(work.Works(), c.reason == WorkReason::kWorks);
  }
}

// With RestartHung off, the keeper still asks the window every 15 s; one that
// has not answered for 5 s does not work, and after a minute of it the trouble
// is told once; its answer ends it with one line. Nothing ends the studio.
TEST(StudioWork, AStudioLeftHungIsToldNotWorkingAndWorkingAgain) {
  Keeper k;
  k.keeper.SetHungOptions(false, 60);
  int asked = 0;
  for (std::uint64_t s = 0; s <= 100; ++s) {
    k.studio.now_ms = s * 1000;
    ASSERT_TRUE(k.Tick());
    if (s < 20) k.studio.AnswerAll();  // answers until 20 s, then hangs
    SCOPED_TRACE(s);
    if (s == 14 || s == 34) {
      EXPECT_TRUE(k.keeper.Work().Works()) << "asked at 30 s: 4 s at 34 s";
    }
    if (s == 35) {
      EXPECT_EQ(k.keeper.Work().words, "hung: no answer for 5 s");
    }
  }
  for (const std::string& call : k.studio.calls) asked += call == "ask";
  EXPECT_EQ(asked, 3) << "at 0, 15 and 30 s: none while one waits";
  EXPECT_EQ(k.keeper.Work().words, "hung: no answer for 70 s");
  EXPECT_EQ(k.log.lines, (std::vector<std::string>{
                             "Studio window found: process 4120",
                             "The studio has not worked for 1 min: hung: no answer for 65 s; RestartHung is off, so "
                             "it is left as it is"}));
  EXPECT_EQ(k.log.kinds.back(), LogEvent::kStudioNotWorking);
  k.studio.AnswerAll();
  k.studio.now_ms = 101000;
  ASSERT_TRUE(k.Tick());
  EXPECT_TRUE(k.keeper.Work().Works());
  EXPECT_EQ(k.log.lines.back(), "Over after 1 min: the studio did not work (hung)");
  EXPECT_EQ(k.log.kinds.back(), LogEvent::kStudioWorking);
  EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "end 4120"), 0);
}

// With RestartHung on, the hung condition's questions tell it: no question of
// the probe's own, and no trouble of its own, since the condition ends it.
TEST(StudioWork, WithRestartHungTheConditionsQuestionsTellIt) {
  Keeper k;
  k.keeper.SetHungOptions(true, 60);
  for (std::uint64_t s = 0; s <= 59; ++s) {
    k.studio.now_ms = s * 1000;
    ASSERT_TRUE(k.Tick());
    if (s == 0) k.studio.AnswerAll();
  }
  EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "ask"), 2) << "at 0 and 5 s";
  EXPECT_EQ(k.keeper.Work().words, "hung: no answer for 54 s");
  EXPECT_EQ(k.log.lines, (std::vector<std::string>{"Studio window found: process 4120"}));
}

// A window that has never answered (a studio still starting, or one of higher
// rights whose messages Windows drops) is never taken for hung, by the probe
// or by the hung watch; its first answer starts the count.
TEST(StudioWork, AWindowThatNeverAnsweredIsNeverTakenForHung) {
  for (const bool restart_hung : {false, true}) {
    SCOPED_TRACE(restart_hung);
    Keeper k;
    k.keeper.SetHungOptions(restart_hung, 60);
    for (std::uint64_t s = 0; s <= 120; ++s) {
      k.studio.now_ms = s * 1000;
      ASSERT_TRUE(k.Tick());
      ASSERT_TRUE(k.keeper.Work().Works()) << s;
    }
    EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "ask"), 1) << "one question waits";
    EXPECT_FALSE(k.log.Has("has not worked"));
  }
}

// Without a window: a missing file, then a launch (starting), the window
// (works); a restart counted by its cause; the close: stopped.
TEST(StudioWork, WithoutAWindowTheJournalAndTheLaunchTellIt) {
  Keeper k;
  k.studio.window = {};
  k.studio.launch = {LaunchResult::kNoFile, {}};
  EXPECT_FALSE(k.Tick());
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.keeper.Work().words, "missing: C:\\S\\s.exe");
  k.studio.launch = {LaunchResult::kRefused, "Access is denied."};
  EXPECT_FALSE(k.Tick());
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.keeper.Work().words, "launch-refused: Access is denied.");
  k.studio.launch = {LaunchResult::kLaunched, {}, 4120};
  EXPECT_FALSE(k.Tick());
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.keeper.Work().reason, WorkReason::kStarting);
  k.studio.window = {0x100, 4120};
  EXPECT_TRUE(k.Tick());
  EXPECT_TRUE(k.keeper.Work().Works());
  EXPECT_EQ(k.keeper.Restarts(), (std::array<std::uint64_t, kCauseCount>{}));

  // It crashes: launched again, counted as a crash.
  k.studio.exited = 0xC0000005;
  k.studio.window = {};
  EXPECT_FALSE(k.Tick());
  std::array<std::uint64_t, kCauseCount> restarts{};
  restarts[CauseIndex(Cause::kCrashed)] = 1;
  EXPECT_EQ(k.keeper.Restarts(), restarts);

  k.keeper.Stop();
  EXPECT_EQ(k.keeper.Work().reason, WorkReason::kStopped);
}

}  // namespace
}  // namespace orvanth

// The keeper of the studio and its conditions on a fake system and a fake
// clock: what each tick asks of the system, what it ends and launches, and the
// lines it writes.
#include "restart/studio_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "restart/clock_fake.h"

namespace orvanth {
namespace {

struct Lines : ActivityLog {
  std::vector<std::string> lines;
  void Write(const std::string& event) override { lines.push_back(event); }
  bool Has(const std::string& part) const {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
  }
};

// The studio's window and process as a test sets them; every call recorded.
struct FakeStudio : StudioSystem {
  StudioWindow window{0x100, 4120};
  std::map<unsigned long, std::string> refuse_open;  // pid -> reason
  std::optional<std::string> refuse_question;
  std::string refuse_end;
  LaunchOutcome launch{LaunchResult::kLaunched, {}};
  bool shutting_down = false;
  std::uint64_t now_ms = 0;
  std::vector<std::string> calls;
  std::vector<std::function<void(StudioWindow)>> questions;
  unsigned long followed = 0;
  bool held = false;
  unsigned long refused_pid = 0;

  std::optional<std::string> Ask(StudioWindow, std::function<void(StudioWindow)> answered) override {
    calls.push_back("ask");
    if (refuse_question) return refuse_question;
    questions.push_back(std::move(answered));
    return std::nullopt;
  }
  std::uint64_t SteadyMs() override { return now_ms; }
  StudioWindow FindWindow(StudioWindow) override {
    calls.push_back("find");
    return window;
  }
  std::optional<std::string> Follow(StudioWindow seen) override {
    if (seen.pid == followed && (held || refused_pid == seen.pid)) return std::nullopt;
    followed = seen.pid;
    held = false;
    if (seen.pid == 0) return std::nullopt;
    calls.push_back("open " + std::to_string(seen.pid));
    if (const auto it = refuse_open.find(seen.pid); it != refuse_open.end()) {
      refused_pid = seen.pid;
      return it->second;
    }
    held = true;
    return std::nullopt;
  }
  unsigned long Watched() override { return held ? followed : 0; }
  unsigned long Followed() override { return followed; }
  void Release() override {
    calls.push_back("release");
    held = false;
    followed = 0;
  }
  std::string End() override {
    calls.push_back("end " + std::to_string(followed));
    if (!held) return "Access is denied.";
    return refuse_end;
  }
  LaunchOutcome Launch(const std::string& path) override {
    calls.push_back("launch " + path);
    return launch;
  }
  bool ShuttingDown() override { return shutting_down; }

  void AnswerAll() {
    auto pending = std::move(questions);
    questions.clear();
    for (auto& answer : pending) answer(window);
  }
};

struct Keeper {
  FakeStudio studio;
  Lines log;
  FakeClock clock;
  StudioKeeper keeper{studio, log, clock};

  // One tick that is no restart, as the scheduler runs it.
  bool Tick(const std::string& path = "C:\\S\\s.exe") {
    keeper.CheckConditions();
    const bool there = keeper.WindowThere();
    if (!there) keeper.Launch(path);
    return there;
  }
};

TEST(StudioConditions, TheWindowGoneAndTheProcessEndedDecideAlone) {
  EXPECT_TRUE(WindowGone({{0, 0}, 0}));
  EXPECT_TRUE(WindowGone({{0, 4120}, 0}));
  EXPECT_FALSE(WindowGone({{0x100, 4120}, 0}));
  const struct {
    unsigned long ended, watched;
    bool session_ending;
    EndedAction action;
  } cases[] = {
      {4120, 4120, false, EndedAction::kTickNow}, {4120, 4120, true, EndedAction::kRelease},
      {4120, 5000, false, EndedAction::kIgnore},  {4120, 0, false, EndedAction::kIgnore},
      {0, 0, false, EndedAction::kIgnore},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ended) + " " + std::to_string(c.watched) + " " + std::to_string(c.session_ending));
    EXPECT_EQ(OnProcessEnded(c.ended, c.watched, c.session_ending), c.action);
  }
}

// The hung condition, tick by tick: off, it never asks; on, it asks at most
// one question at a time, holds once the window has been silent for the set
// time since its last answer, and a window it cannot ask is told once per process.
TEST(HungCondition, AsksWhileOnAndHoldsAfterTheSilence) {
  FakeStudio studio;
  Lines log;
  HungCondition hung(studio, log);
  hung.SetOptions(false, 10);
  const StudioSight at0{studio.window, 0};
  EXPECT_FALSE(hung.Holds(at0));
  EXPECT_TRUE(studio.calls.empty()) << "off: the studio is not even asked";

  hung.SetOn(true);
  EXPECT_FALSE(hung.Holds(at0));
  EXPECT_EQ(studio.calls, std::vector<std::string>{"ask"});
  studio.now_ms = 500;
  studio.AnswerAll();
  // Answered once: from now on its silence counts.
  EXPECT_FALSE(hung.Holds({studio.window, 1000}));
  EXPECT_FALSE(hung.Holds({studio.window, 9000})) << "one question on its way at a time";
  EXPECT_EQ(studio.calls.size(), 2u);
  EXPECT_TRUE(hung.Holds({studio.window, 11001}));
  Keeper k;  // only for its journal
  WatchdogJournal journal(log, k.clock);
  hung.TellEnded(journal, {studio.window, 11001}, "");
  EXPECT_TRUE(log.Has("The studio has not answered for 10 s: ending process 4120"));

  // A window that cannot be asked: told once for its process, again for another.
  Lines refusals;
  HungCondition unaskable(studio, refusals);
  unaskable.SetOptions(true, 10);
  studio.refuse_question = "Access is denied.";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(unaskable.Holds({studio.window, 1000u * i}));
  EXPECT_FALSE(unaskable.Holds({{0x200, 5000}, 5000}));
  EXPECT_EQ(refusals.Count("Cannot ask the studio's window (process 4120) whether it answers: Access is denied."), 1);
  EXPECT_EQ(refusals.Count("(process 5000)"), 1);
}

// A tick looks for the studio's window once, also with the hung check on, and
// holds its process from the first tick that sees it; a process whose open is
// refused is told once and not asked again while it shows the window.
TEST(StudioKeeper, LooksOnceATickAndHoldsTheProcessOnce) {
  Keeper k;
  k.keeper.SetHungOptions(true, 60);
  EXPECT_TRUE(k.Tick());
  EXPECT_EQ(k.studio.calls, (std::vector<std::string>{"find", "ask", "open 4120"}));
  k.studio.calls.clear();
  k.studio.AnswerAll();
  EXPECT_TRUE(k.Tick());
  EXPECT_EQ(k.studio.calls, (std::vector<std::string>{"find", "ask"}));

  Keeper refused;
  refused.studio.refuse_open[4120] = "Access is denied.";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(refused.Tick());
  EXPECT_EQ(refused.log.Count("Cannot open the studio's process 4120: Access is denied."), 1);
  EXPECT_EQ(std::count(refused.studio.calls.begin(), refused.studio.calls.end(), "open 4120"), 1);
}

// The restarts: the button's is told as such once, the next one as daily; the
// process held is the one ended; with no window nothing is ended.
TEST(StudioKeeper, EndsForTheRestartWithItsCause) {
  Keeper k;
  k.Tick();
  k.keeper.RestartAsked();
  k.keeper.EndForRestart();
  EXPECT_TRUE(k.log.Has("Restart asked for with the button: ended the studio's process 4120"));
  k.keeper.EndForRestart();
  EXPECT_TRUE(k.log.Has("Daily restart: ended the studio's process 4120"));
  k.keeper.RestartAsked();
  k.keeper.Rescheduled();
  k.studio.window = {};
  k.studio.Release();
  k.keeper.EndForRestart();
  EXPECT_TRUE(k.log.Has("Daily restart: no studio window to end"));
  EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "end 4120"), 2);
}

// A hung studio is ended through its held process, and the launch that follows
// is told as caused by the hang.
TEST(StudioKeeper, AHungStudioIsEndedAndLaunchedAgain) {
  Keeper k;
  k.keeper.SetHungOptions(true, 10);
  k.Tick();
  k.studio.AnswerAll();
  k.studio.now_ms = 1000;
  k.Tick();
  k.studio.now_ms = 12000;
  k.studio.calls.clear();
  // The window lingers at this tick, and is gone at the next.
  EXPECT_TRUE(k.Tick());
  EXPECT_EQ(k.studio.calls, (std::vector<std::string>{"find", "end 4120", "find"}));
  k.studio.window = {};
  EXPECT_FALSE(k.Tick());
  EXPECT_TRUE(k.log.Has("The studio has not answered for 12 s: ending process 4120"));
  EXPECT_TRUE(k.log.Has("Launching C:\\S\\s.exe in C:\\S\\, after the studio hung"));
}

// From the end of the session allowed until it is cancelled the keeper
// launches and ends nothing, and the end of the studio's process asks for no
// tick; a cancel asks for one at once.
TEST(StudioKeeper, NothingIsLaunchedOrEndedWhileTheSessionEnds) {
  Keeper k;
  k.Tick();
  EXPECT_TRUE(k.keeper.MayTick());
  k.keeper.SessionEndAllowed();
  EXPECT_FALSE(k.keeper.MayTick());
  k.studio.calls.clear();
  k.keeper.EndForRestart();
  k.keeper.Launch("C:\\S\\s.exe");
  EXPECT_TRUE(k.studio.calls.empty());
  EXPECT_FALSE(k.keeper.ProcessEnded(4120)) << "ended by Windows with the session";
  EXPECT_EQ(k.studio.calls, std::vector<std::string>{"release"});
  EXPECT_TRUE(k.keeper.SessionEndCancelled());
  EXPECT_TRUE(k.keeper.MayTick());
  k.studio.window = {};
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.studio.calls.back(), "launch C:\\S\\s.exe");

  // The system's word alone holds the launch back too.
  Keeper shutting;
  shutting.studio.window = {};
  shutting.studio.shutting_down = true;
  EXPECT_FALSE(shutting.Tick());
  EXPECT_EQ(std::count(shutting.studio.calls.begin(), shutting.studio.calls.end(), "launch C:\\S\\s.exe"), 0);
  EXPECT_TRUE(shutting.log.Has(kSessionEndingLine));
}

// The end of the process waited on runs the tick at once and lets the process
// go; the end of one no longer watched does nothing.
TEST(StudioKeeper, TheEndOfTheProcessWaitedOnAsksForATickAtOnce) {
  Keeper k;
  k.Tick();
  EXPECT_FALSE(k.keeper.ProcessEnded(5000));
  EXPECT_TRUE(k.keeper.ProcessEnded(4120));
  EXPECT_EQ(k.studio.Watched(), 0u);
  EXPECT_FALSE(k.keeper.ProcessEnded(4120)) << "heard once";
}

}  // namespace
}  // namespace orvanth

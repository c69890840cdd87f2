// The keeper of the studio and its conditions on a fake system and a fake
// clock: what each tick asks of the system, what it ends and launches, and the
// lines it writes.
#include "watch/studio_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "watch/studio_keeper_fakes.h"

namespace orvanth {
namespace {

using keeper_testing::FakeStudio;
using keeper_testing::Keeper;
using keeper_testing::Lines;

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

// A tick looks for the studio's window once, also with the hung check on (whose
// question goes 5 s after the one answered, with 60 s set), and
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
  EXPECT_EQ(k.studio.calls, std::vector<std::string>{"find"}) << "answered: asked again 5 s on";
  k.studio.calls.clear();
  k.studio.now_ms = 5000;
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

// With Dumps on, each condition's end is preceded by a dump of the process held,
// named with the condition's word, and its line names the file; a dump that
// fails is told in one line of its own and the end goes ahead as without it.
// The history still reads each line as its cause.
TEST(StudioKeeper, AStudioEndedByAConditionIsDumpedFirstWhenDumpsAreOn) {
  const std::string kFile = "OrvanthStudio-4120-20261217-031502-hung.dmp";
  const struct {
    const char* what;
    bool on;
    DumpOutcome dump;
    std::vector<std::string> calls;  // from the tick that ends it
    std::vector<std::string> lines;
  } cases[] = {
      {"written", true, {kFile, {}}, {"find", "dump", "end 4120", "find"},
       {"The studio has not answered for 12 s: ending process 4120; dump " + kFile}},
      {"refused", true, {{}, "MiniDumpWriteDump failed: There is not enough space on the disk."},
       {"find", "dump", "end 4120", "find"},
       {"No dump of the studio's process 4120: MiniDumpWriteDump failed: There is not enough space on the disk.",
        "The studio has not answered for 12 s: ending process 4120"}},
      {"abandoned", true, {{}, "not written within 30 s"}, {"find", "dump", "end 4120", "find"},
       {"No dump of the studio's process 4120: not written within 30 s",
        "The studio has not answered for 12 s: ending process 4120"}},
      {"off", false, {kFile, {}}, {"find", "end 4120", "find"},
       {"The studio has not answered for 12 s: ending process 4120"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Keeper k;
    k.keeper.SetHungOptions(true, 10);
    k.keeper.SetDumps(c.on);
    k.studio.dump = c.dump;
    k.Tick();
    k.studio.AnswerAll();
    k.studio.now_ms = 1000;
    k.Tick();
    k.studio.now_ms = 12000;
    k.studio.calls.clear();
    k.log.lines.clear();
    EXPECT_TRUE(k.Tick());
    EXPECT_EQ(k.studio.calls, c.calls);
    EXPECT_EQ(k.log.lines, c.lines);
    EXPECT_EQ(CauseOfLine(k.log.lines.back()), Cause::kHung);
    EXPECT_EQ(k.studio.dumps, c.on ? std::vector<std::string>{"hung 4120"} : std::vector<std::string>{});
  }

  // Each condition names its dump with its own word; the memory's line, too,
  // is read back as its cause with the file named after it.
  Keeper memory;
  memory.keeper.SetDumps(true);
  memory.keeper.SetMaxMemoryMB(64);
  memory.studio.memory = 200 * kBytesPerMB;
  for (const std::uint64_t ms : {0, 10000, 20000, 30000}) {
    memory.studio.now_ms = ms;
    memory.Tick();
  }
  EXPECT_EQ(memory.studio.dumps, std::vector<std::string>{"memory 4120"});
  EXPECT_EQ(memory.log.lines.back(), "The studio's process 4120 uses 200 MB, above MaxMemoryMB=64: restarting; dump " + kFile);
  EXPECT_EQ(CauseOfLine(memory.log.lines.back()), Cause::kMemory);

  Keeper box;
  box.keeper.SetDumps(true);
  box.keeper.SetBlockedOptions(true, 1);
  box.studio.box = 0x200;
  box.Tick();
  box.studio.now_ms = 61000;
  box.Tick();
  EXPECT_EQ(box.studio.dumps, std::vector<std::string>{"blocked 4120"});
  EXPECT_EQ(CauseOfLine(box.log.lines.back()), Cause::kBox);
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
  k.studio.exited = 0xC0000005;
  EXPECT_FALSE(k.keeper.ProcessEnded(4120)) << "ended by Windows with the session";
  EXPECT_EQ(k.studio.calls, std::vector<std::string>{"release"}) << "its exit code not even asked";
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

// How the studio's process ended is told once, whether the wait hears its end
// or, the wait refused, the tick finds its window gone; the launch after it
// says why, and a crash alone goes to the event log as one.
TEST(StudioKeeper, TellsHowTheStudioEndedAndLaunchesItSayingWhy) {
  const std::string launching = "Launching C:\\S\\s.exe in C:\\S\\";
  const struct {
    std::uint32_t code;
    bool waits;
    const char* line;
    LogEvent kind;
    const char* after;
    LogEvent launch_kind;
  } cases[] = {
      {0xC0000005, true, "The studio crashed: process 4120, exit code 0xC0000005 (access violation)",
       LogEvent::kStudioCrashed, ", after the studio crashed", LogEvent::kNote},
      {0xC0000005, false, "The studio crashed: process 4120, exit code 0xC0000005 (access violation)",
       LogEvent::kStudioCrashed, ", after the studio crashed", LogEvent::kNote},
      {0, true, "The studio's process 4120 ended: exit code 0", LogEvent::kNote, ", after the studio's process ended",
       LogEvent::kStudioGone},
      {1, false, "The studio's process 4120 ended: exit code 1", LogEvent::kNote, ", after the studio's process ended",
       LogEvent::kStudioGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code << (c.waits ? ", heard by the wait" : ", seen by the tick"));
    Keeper k;
    k.studio.waits = c.waits;
    k.Tick();
    k.studio.exited = c.code;
    k.studio.window = {};
    EXPECT_EQ(k.keeper.ProcessEnded(4120), c.waits) << "the tick runs at once when the wait heard the end";
    EXPECT_FALSE(k.Tick());
    EXPECT_FALSE(k.Tick());  // the launch's window not there yet: told once all the same
    EXPECT_EQ(k.log.lines, (std::vector<std::string>{"Studio window found: process 4120", c.line, launching + c.after,
                                                     "No studio window within 10 seconds: launching C:\\S\\s.exe "
                                                     "again, in C:\\S\\"}));
    EXPECT_EQ(k.log.kinds, (std::vector<LogEvent>{LogEvent::kNote, c.kind, c.launch_kind, LogEvent::kNote}));
  }
}

// A window gone is launched again at that tick, as always. Its process, when
// it has ended by then, is told first (the end that the wait did not hear, as
// in the 10-second period); one still running is let go untold, and so is a
// process never opened, which has no exit code to read.
TEST(StudioKeeper, AWindowGoneIsLaunchedAtOnceItsEndedProcessToldFirst) {
  Keeper k;
  k.Tick();
  k.studio.window = {};
  k.studio.exited = 0xC00000FD;
  EXPECT_FALSE(k.Tick());
  EXPECT_TRUE(k.log.Has("The studio crashed: process 4120, exit code 0xC00000FD (stack overflow)"));
  EXPECT_TRUE(k.log.Has(", after the studio crashed"));

  Keeper lingering;
  lingering.Tick();
  lingering.studio.window = {};
  EXPECT_FALSE(lingering.Tick());
  EXPECT_EQ(lingering.studio.Followed(), 0u) << "let go";
  EXPECT_TRUE(lingering.log.Has(", after the studio's window was gone"));
  EXPECT_FALSE(lingering.log.Has("ended: exit code"));

  Keeper refused;
  refused.studio.refuse_open[4120] = "Access is denied.";
  refused.Tick();
  refused.studio.window = {};
  EXPECT_FALSE(refused.Tick());
  EXPECT_TRUE(refused.log.Has(", after the studio's window was gone"));
}

// The watchdog's own ends (the daily restart, the button's, a hung studio's)
// are told by what ended the studio, never as a crash or an end of its own:
// whether the wait hears them or the tick finds the window gone.
TEST(StudioKeeper, TheWatchdogsOwnEndsTellNoCrashAndNoEnd) {
  const struct {
    const char* name;
    void (*end)(Keeper&);
    const char* after;
  } cases[] = {
      {"daily", [](Keeper& k) { k.keeper.EndForRestart(); }, "Launching C:\\S\\s.exe in C:\\S\\"},
      {"button",
       [](Keeper& k) {
         k.keeper.RestartAsked();
         k.keeper.EndForRestart();
       },
       "Launching C:\\S\\s.exe in C:\\S\\"},
      {"hung",
       [](Keeper& k) {
         k.studio.now_ms = 1000;
         k.Tick();  // asks, and hears no answer
         k.studio.now_ms = 12000;
         k.Tick();
       },
       "Launching C:\\S\\s.exe in C:\\S\\, after the studio hung"},
  };
  for (const bool waits : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (waits ? ", heard by the wait" : ", seen by the tick"));
      Keeper k;
      k.studio.waits = waits;
      k.keeper.SetHungOptions(true, 10);
      k.Tick();
      k.studio.AnswerAll();
      c.end(k);
      ASSERT_EQ(k.studio.exited, std::optional<std::uint32_t>(0)) << "ended";
      k.studio.window = {};
      EXPECT_EQ(k.keeper.ProcessEnded(4120), waits);
      EXPECT_FALSE(k.Tick());
      EXPECT_FALSE(k.log.Has("crashed"));
      EXPECT_FALSE(k.log.Has("ended: exit code"));
      EXPECT_EQ(k.log.lines.back(), c.after);
      EXPECT_EQ(std::count(k.log.kinds.begin(), k.log.kinds.end(), LogEvent::kStudioGone), 0);
    }
  }
}

// A studio above its memory limit at three reads in a row, 10 s apart, is
// ended through its held process, told with its figure (event 2004), and
// launched again as caused by it, its own end told as nothing else.
TEST(StudioKeeper, AStudioAboveItsMemoryLimitIsEndedAndLaunchedAgain) {
  Keeper k;
  k.keeper.SetMaxMemoryMB(64);
  EXPECT_EQ(k.keeper.MaxMemoryMB(), 64u);
  k.studio.memory = 200 * kBytesPerMB + 1;
  k.Tick();  // the window's process not held yet at its first read
  for (const std::uint64_t ms : {1000, 10000, 11000, 20000}) {
    k.studio.now_ms = ms;
    EXPECT_TRUE(k.Tick());
  }
  EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "memory 4120"), 3);
  EXPECT_FALSE(k.log.Has("MaxMemoryMB"));
  k.studio.calls.clear();
  k.studio.now_ms = 30000;
  EXPECT_TRUE(k.Tick()) << "the window lingers at this tick";
  EXPECT_EQ(k.studio.calls, (std::vector<std::string>{"find", "memory 4120", "end 4120", "find"}));
  k.studio.window = {};
  EXPECT_TRUE(k.keeper.ProcessEnded(4120));
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.log.lines, (std::vector<std::string>{"Studio window found: process 4120",
                                                   "The studio's process 4120 uses 200 MB, above MaxMemoryMB=64: "
                                                   "restarting",
                                                   "Launching C:\\S\\s.exe in C:\\S\\, after the studio passed its "
                                                   "memory limit"}));
  EXPECT_EQ(k.log.kinds, (std::vector<LogEvent>{LogEvent::kNote, LogEvent::kStudioMemory, LogEvent::kNote}));

  // No limit: the memory is never read.
  Keeper off;
  off.studio.memory = 200 * kBytesPerMB;
  for (const std::uint64_t ms : {0, 10000, 20000, 30000, 40000}) {
    off.studio.now_ms = ms;
    EXPECT_TRUE(off.Tick());
  }
  EXPECT_EQ(std::count(off.studio.calls.begin(), off.studio.calls.end(), "memory 4120"), 0);
}

// A studio stopped by its own box: with the item off, told once after the
// minutes and left alone; the item turned on, ended at the next tick (event
// 2003) and launched again as stopped by a box. The box is looked for every
// five seconds and at the tick that tells it, and read once.
TEST(StudioKeeper, AStudioStoppedByItsBoxIsToldOrEndedAsTheItemSays) {
  Keeper k;
  k.keeper.SetBlockedOptions(false, 1);
  EXPECT_EQ(k.keeper.BlockedMinutes(), 1u);
  k.studio.box = 0x200;
  k.studio.box_texts[0x200] = {"OrvanthStudio", "Access violation at address 0040A1B2. Read of address 00000000."};
  for (const std::uint64_t ms : {0, 1000, 59000, 60000, 61000, 120000}) {
    k.studio.now_ms = ms;
    EXPECT_TRUE(k.Tick());
    k.studio.AnswerAll();  // a box's modal loop answers
  }
  EXPECT_EQ(k.studio.box_looks, 4) << "not at 1 s, nor at 61 s once told";
  EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "read box 512"), 1);
  const std::string shown =
      "The studio has shown the box 'OrvanthStudio: Access violation at address 0040A1B2. Read of address "
      "00000000.' for ";
  const std::string not_working =
      "The studio has not worked for 1 min: blocked: the box 'OrvanthStudio: Access violation at address 0040A1B2. "
      "Read of address 00000000.'; RestartBlocked is off, so it is left as it is";
  EXPECT_EQ(k.log.lines,
            (std::vector<std::string>{"Studio window found: process 4120", shown + "1 min", not_working}));
  EXPECT_EQ(k.keeper.Work().reason, WorkReason::kBlocked);
  EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "end 4120"), 0);

  k.keeper.SetRestartBlocked(true);
  k.studio.calls.clear();
  k.studio.now_ms = 121000;
  EXPECT_TRUE(k.Tick()) << "the window lingers at this tick";
  EXPECT_EQ(k.studio.calls, (std::vector<std::string>{"find", "end 4120", "find"}));
  k.studio.window = {};
  EXPECT_TRUE(k.keeper.ProcessEnded(4120));
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.log.lines, (std::vector<std::string>{
                             "Studio window found: process 4120", shown + "1 min", not_working,
                             shown + "2 min: ending process 4120", "Over after 2 min: the studio did not work (blocked)",
                             "Launching C:\\S\\s.exe in C:\\S\\, after the studio was stopped by a box"}));
  EXPECT_EQ(k.log.kinds, (std::vector<LogEvent>{LogEvent::kNote, LogEvent::kNote, LogEvent::kStudioNotWorking,
                                                LogEvent::kStudioBlocked, LogEvent::kStudioWorking, LogEvent::kNote}));
}

// The launched process is followed from its launch: a crash before its window
// shows is told at once, with how soon, and launched again at once the first
// time; the second quick crash in a row waits 10 s, the tick looking each second.
TEST(StudioKeeper, ACrashSoonAfterTheLaunchIsToldAtOnceAndTheNextOneBackedOff) {
  Keeper k;
  k.studio.window = {};
  k.studio.launch.pid = 5000;
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.studio.Watched(), 5000u) << "followed from its launch";
  k.studio.now_ms += 1500;
  k.studio.exited = 0xC0000005;
  EXPECT_TRUE(k.keeper.ProcessEnded(5000)) << "the tick runs at once";
  EXPECT_TRUE(k.log.Has("The studio crashed 1.5 s after its launch: process 5000, exit code 0xC0000005 (access violation)"));
  EXPECT_FALSE(k.keeper.LaunchHeld());
  EXPECT_FALSE(k.Tick());
  EXPECT_EQ(k.log.lines.back(), "Launching C:\\S\\s.exe in C:\\S\\, after the studio crashed");

  k.studio.now_ms += 1500;
  k.studio.exited = 0xC0000005;
  EXPECT_TRUE(k.keeper.ProcessEnded(5000));
  k.keeper.CheckConditions();
  EXPECT_FALSE(k.keeper.WindowThere());
  EXPECT_TRUE(k.keeper.LaunchHeld());
  k.studio.now_ms += 9999;
  EXPECT_TRUE(k.keeper.LaunchHeld());
  k.studio.now_ms += 1;
  EXPECT_FALSE(k.keeper.LaunchHeld());
  EXPECT_EQ(k.log.Count("The studio crashed 1.5 s after its launch"), 2);
}

// A launched process that ends without a crash before its window: with a studio
// window of another process there (a launcher), no fault, and that window's
// process is followed; without one, told plainly and left to the 10-second retry.
TEST(StudioKeeper, ALauncherThatEndsIsNoFaultAndAnEndWithoutAWindowWaitsForTheRetry) {
  Keeper launcher;
  launcher.studio.window = {};
  launcher.studio.launch.pid = 5000;
  launcher.Tick();
  launcher.studio.now_ms += 300;
  launcher.studio.exited = 0;
  launcher.studio.window = {0x100, 4120};
  EXPECT_TRUE(launcher.keeper.ProcessEnded(5000));
  EXPECT_TRUE(launcher.Tick());
  EXPECT_EQ(launcher.studio.Watched(), 4120u);
  EXPECT_FALSE(launcher.log.Has("ended"));

  Keeper windowless;
  windowless.studio.window = {};
  windowless.studio.launch.pid = 5000;
  windowless.Tick();
  windowless.studio.now_ms += 300;
  windowless.studio.exited = 0;
  EXPECT_FALSE(windowless.keeper.ProcessEnded(5000)) << "the 10-second retry stays";
  EXPECT_TRUE(windowless.log.Has("The studio's process 5000 ended 0.3 s after its launch: exit code 0"));
  EXPECT_EQ(windowless.log.kinds.back(), LogEvent::kNote);
  EXPECT_FALSE(windowless.keeper.LaunchHeld());
}

// The third quick end in a row is one loop: told once (event 2005), the
// launches and ends after it counted, not told; a restart asked for starts
// the count afresh.
TEST(StudioKeeper, ACrashLoopIsToldOnceAndTheButtonStartsItAfresh) {
  Keeper k;
  k.studio.window = {};
  k.studio.launch.pid = 5000;
  for (int i = 0; i < 6; ++i) {
    while (k.keeper.LaunchHeld()) k.studio.now_ms += 1000;
    k.Tick();
    k.studio.now_ms += 1500;
    k.studio.exited = 0xC0000005;
    k.keeper.ProcessEnded(5000);
  }
  EXPECT_EQ(k.log.Count("The studio crashed"), 2);
  EXPECT_EQ(k.log.Count("Launching"), 3) << "the first, and one after each of the two crashes told";
  EXPECT_EQ(k.log.Count("The studio ends soon after each launch: 3 times since "), 1);
  EXPECT_EQ(std::count(k.log.kinds.begin(), k.log.kinds.end(), LogEvent::kCrashLoop), 1);
  ASSERT_TRUE(k.keeper.CrashLoopNow());
  EXPECT_EQ(k.keeper.CrashLoopNow()->ends, 6);
  EXPECT_TRUE(k.keeper.LaunchHeld());

  k.keeper.RestartAsked();
  k.keeper.EndForRestart();
  EXPECT_FALSE(k.keeper.CrashLoopNow());
  EXPECT_FALSE(k.keeper.LaunchHeld()) << "the button's restart launches at once";
  EXPECT_TRUE(k.log.Has("The crash loop's count starts afresh, after the restart asked for with the button (6 ends"));
  k.Tick();
  EXPECT_EQ(k.log.lines.back(), "Launching C:\\S\\s.exe in C:\\S\\, after the studio crashed")
      << "told again, as a launch after a crash";
}

// An end that Windows refuses (a studio running as administrator) is tried
// once and told once, whatever asked for it; the process runs on, and an hour
// of ticks neither tries nor tells it again.
TEST(StudioKeeper, AnEndWindowsRefusesIsTriedAndToldOnce) {
  const struct {
    const char* name;
    std::function<void(Keeper&)> set;
    const char* line;
  } cases[] = {
      {"memory", [](Keeper& k) { k.keeper.SetMaxMemoryMB(64); k.studio.memory = 200 * kBytesPerMB; },
       "The studio's process 4120 uses 200 MB, above MaxMemoryMB=64: could not end its process 4120: Access is "
       "denied. Not tried again while this process runs."},
      {"box", [](Keeper& k) { k.keeper.SetBlockedOptions(true, 1); k.studio.box = 0x300; k.studio.box_texts[0x300] = {"Error", "Disk full"}; },
       "could not end its process 4120: Access is denied. Not tried again"},
      {"hung", [](Keeper& k) { k.keeper.SetHungOptions(true, 10); },
       "The studio has not answered for"},
      {"daily", [](Keeper& k) { k.keeper.Rescheduled(); },
       "Daily restart: could not end the studio's process 4120: Access is denied. Not tried again while this process "
       "runs."},
      {"button", [](Keeper& k) { k.keeper.RestartAsked(); },
       "Restart asked for with the button: could not end the studio's process 4120: Access is denied."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Keeper k;
    k.studio.refuse_end = "Access is denied.";
    c.set(k);
    const bool restart = std::string(c.name) == "daily" || std::string(c.name) == "button";
    k.Tick();
    if (std::string(c.name) == "hung") k.studio.AnswerAll();  // answered once: its silence counts from here
    if (restart) k.keeper.EndForRestart();
    for (int second = 1; second <= 3600; ++second) {
      k.studio.now_ms = second * 1000ull;
      k.Tick();
    }
    EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "end 4120"), 1);
    EXPECT_EQ(k.log.Count(c.line), 1);
    EXPECT_EQ(k.log.Count("could not end"), 1);
    EXPECT_EQ(k.log.Count("Launching"), 0) << "the studio runs on";
    if (restart) {
      // Asked again: told, not tried.
      k.keeper.RestartAsked();
      k.keeper.EndForRestart();
      EXPECT_EQ(std::count(k.studio.calls.begin(), k.studio.calls.end(), "end 4120"), 1);
      EXPECT_TRUE(k.log.Has("Windows refused its end before. Not tried again while this process runs."));
    }
  }
}

// The window's messages go on while a dump is written: the studio's end heard
// then is left to the end that follows the dump, which tells it as the
// condition's, never as a crash or a refusal.
TEST(StudioKeeper, AnEndHeardWhileTheDumpIsWrittenIsLeftToTheEndAfterIt) {
  Keeper k;
  k.keeper.SetDumps(true);
  k.keeper.SetMaxMemoryMB(64);
  k.studio.memory = 200 * kBytesPerMB;
  k.studio.on_dump = [&k] {
    k.studio.exited = 0xC0000005;  // it crashed while being dumped
    EXPECT_FALSE(k.keeper.ProcessEnded(4120));
  };
  for (const std::uint64_t ms : {0, 1000, 11000, 21000, 31000}) {
    k.studio.now_ms = ms;
    k.Tick();
  }
  EXPECT_EQ(k.studio.dumps.size(), 1u);
  EXPECT_TRUE(k.log.Has("MaxMemoryMB=64: restarting; dump ")) << k.log.lines.back();
  EXPECT_FALSE(k.log.Has("could not end"));
  EXPECT_FALSE(k.log.Has("The studio crashed"));
}

}  // namespace
}  // namespace orvanth

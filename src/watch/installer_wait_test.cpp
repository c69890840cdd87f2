// The wait for an installer on a fake system and a fake steady count: when it
// holds the studio's launch back, what it tells, and its end by the installer's
// end or by the longest wait; and the keeper's launch after it.
#include "watch/installer_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "watch/studio_keeper_fakes.h"

namespace orvanth {
namespace {

using keeper_testing::Keeper;
using keeper_testing::Lines;

struct FakeInstaller : InstallerQuestions {
  bool running = false;  // Global\_MSIExecute exists
  bool file = false;     // the studio's file is open for writing elsewhere
  bool InstallerRunning() override { return running; }
  bool StudioFileInUse() override { return file; }
};

constexpr char kWaitLine[] = "An installer is running: the studio is launched when it ends";
constexpr char kCapLine[] = "An installer has run for 30 min: the studio is launched all the same";
constexpr std::uint64_t kSecond = 1000;
constexpr std::uint64_t kMinute = 60 * kSecond;

// Windows Installer at work holds the launch back unless the studio crashed; a
// file held open for writing by another process holds it back as well; a crash
// is launched again at once, whatever an installer does.
TEST(InstallerWait, TheMutexTheFilesLockAndTheLastEndDecideTheWait) {
  const struct {
    const char* name;
    bool running;
    bool file;
    std::optional<std::uint32_t> end;  // the last end's exit code; none read
    bool holds;
  } cases[] = {
      {"no installer", false, false, 0, false},
      {"no installer, no end read", false, false, std::nullopt, false},
      {"Windows Installer, the studio closed", true, false, 0, true},
      {"Windows Installer, the studio ended with 1", true, false, 1, true},
      {"Windows Installer, no end read", true, false, std::nullopt, true},
      {"Windows Installer, the studio crashed", true, false, 0xC0000005, false},
      {"Windows Installer, a .NET exception", true, false, 0xE0434352, false},
      {"Windows Installer, a breakpoint", true, false, 0x80000003, false},
      {"the file held for writing, the studio closed", false, true, 0, true},
      {"the file held for writing, no end read", false, true, std::nullopt, true},
      {"the file held for writing, the studio crashed", false, true, 0xC00000FD, false},
      {"both, the studio closed", true, true, 0, true},
      {"both, the studio crashed", true, true, 0xC0000409, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeInstaller system;
    system.running = c.running;
    system.file = c.file;
    Lines log;
    InstallerWait wait(system, log);
    if (c.end) wait.StudioEnded(*c.end);
    EXPECT_EQ(wait.Holds(5 * kSecond), c.holds);
    EXPECT_EQ(wait.Holds(6 * kSecond), c.holds);
    // Told once, when the wait begins, as event 1030.
    EXPECT_EQ(log.lines, c.holds ? std::vector<std::string>{kWaitLine} : std::vector<std::string>{});
    EXPECT_EQ(log.kinds, c.holds ? std::vector<LogEvent>{LogEvent::kInstallerWait} : std::vector<LogEvent>{});
    // The installer's end lets the launch go, with its words on the line, once.
    system.running = system.file = false;
    EXPECT_FALSE(wait.Holds(7 * kSecond));
    EXPECT_EQ(wait.TakeLaunchWords(), c.holds ? ", after an installer" : "");
    EXPECT_EQ(wait.TakeLaunchWords(), "");
    EXPECT_EQ(log.lines.size(), c.holds ? 1u : 0u);
  }
  EXPECT_EQ(EventRowOf(LogEvent::kInstallerWait)->report, (EventReport{1030, EventType::kInformation}));
}

// Never for ever: after 30 minutes the launch goes all the same, said in one
// line, and no wait begins again until the studio's next end.
TEST(InstallerWait, ThirtyMinutesOfWaitingLaunchTheStudioAllTheSame) {
  FakeInstaller system;
  system.running = true;
  Lines log;
  InstallerWait wait(system, log);
  wait.StudioEnded(0);
  const std::uint64_t start = 1000 * kMinute;
  for (std::uint64_t t = start; t < start + kInstallerWaitCapMs; t += kSecond) {
    ASSERT_TRUE(wait.Holds(t)) << (t - start) / kSecond << " s";
  }
  EXPECT_EQ(log.lines, std::vector<std::string>{kWaitLine});
  EXPECT_FALSE(wait.Holds(start + kInstallerWaitCapMs));
  EXPECT_EQ(log.lines, (std::vector<std::string>{kWaitLine, kCapLine}));
  EXPECT_EQ(log.kinds.back(), LogEvent::kNote);
  EXPECT_EQ(wait.TakeLaunchWords(), "") << "launched for the time, not after the installer";
  // The launch brought no window yet: asked again 10 s on, the installer still running.
  for (int again = 1; again <= 6; ++again) EXPECT_FALSE(wait.Holds(start + kInstallerWaitCapMs + again * 10 * kSecond));
  EXPECT_EQ(log.lines.size(), 2u);
  // The studio's next end begins a new wait.
  wait.StudioEnded(0);
  EXPECT_TRUE(wait.Holds(start + kInstallerWaitCapMs + 2 * kMinute));
  EXPECT_EQ(log.Count(kWaitLine), 2);
}

// The studio found again between two questions (started by the installer
// itself, or by other means) ends the wait: the next is told again, has its
// own 30 minutes, and a crash read before is not that end's.
TEST(InstallerWait, AStudioThereMeanwhileEndsTheWaitAndACrashBeforeIt) {
  FakeInstaller system;
  system.running = true;
  Lines log;
  InstallerWait wait(system, log);
  wait.StudioEnded(0);
  // Asked each second, as the keeper does while the launch waits.
  for (std::uint64_t t = 0; t <= 25 * kMinute; t += kSecond) ASSERT_TRUE(wait.Holds(t));
  EXPECT_EQ(log.Count(kWaitLine), 1);
  // The installer started the studio itself: no question for 10 minutes; then
  // its window is gone without an end read, the installer at work again.
  EXPECT_TRUE(wait.Holds(35 * kMinute));
  EXPECT_EQ(log.Count(kWaitLine), 2);
  EXPECT_TRUE(wait.Holds(35 * kMinute + kInstallerWaitCapMs - kSecond));

  // A crash is launched at once; the studio then runs, and goes later while an
  // installer runs, with no end read: that is no crash.
  Lines crash_log;
  InstallerWait after_crash(system, crash_log);
  after_crash.StudioEnded(0xC0000005);
  EXPECT_FALSE(after_crash.Holds(0));
  EXPECT_FALSE(after_crash.Holds(10 * kSecond));
  EXPECT_TRUE(after_crash.Holds(3 * 60 * kMinute));
  EXPECT_EQ(crash_log.lines, std::vector<std::string>{kWaitLine});
  // A crash read in the same tick as that question counts.
  after_crash.StudioEnded(0xC0000005);
  EXPECT_FALSE(after_crash.Holds(6 * 60 * kMinute));
}

// The keeper asks the wait at each tick that finds no window; the studio closed
// by the installer is launched when the installer ends, its line saying both
// why it ended and what it waited for; a crash is launched at once.
TEST(InstallerWait, TheKeeperLaunchesAfterTheInstallerAndACrashAtOnce) {
  const std::string launching = "Launching C:\\S\\s.exe in C:\\S\\";
  const struct {
    std::uint32_t code;
    bool file_in_use;
    std::vector<std::string> lines;
  } cases[] = {
      {0, false,
       {"Studio window found: process 4120", "The studio's process 4120 ended: exit code 0", kWaitLine,
        launching + ", after an installer, after the studio's process ended"}},
      {0, true,
       {"Studio window found: process 4120", "The studio's process 4120 ended: exit code 0", kWaitLine,
        launching + ", after an installer, after the studio's process ended"}},
      {0xC0000005, false,
       {"Studio window found: process 4120",
        "The studio crashed: process 4120, exit code 0xC0000005 (access violation)",
        launching + ", after the studio crashed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code << (c.file_in_use ? ", the file held" : ""));
    Keeper k;
    EXPECT_TRUE(k.TickWithHolds());
    k.studio.installer = !c.file_in_use;
    k.studio.file_in_use = c.file_in_use;
    k.studio.exited = c.code;
    k.studio.window = {};
    EXPECT_TRUE(k.keeper.ProcessEnded(4120));
    auto launches = [&k] {
      const auto n = std::count(k.studio.calls.begin(), k.studio.calls.end(), std::string("launch C:\\S\\s.exe"));
      k.studio.calls.clear();
      return n;
    };
    k.studio.now_ms += kSecond;
    EXPECT_FALSE(k.TickWithHolds());
    if (c.code) {
      EXPECT_EQ(launches(), 1);
    } else {
      EXPECT_EQ(launches(), 0);
      for (int second = 0; second < 5; ++second) {
        k.studio.now_ms += kSecond;
        EXPECT_FALSE(k.TickWithHolds());
        EXPECT_EQ(launches(), 0);
      }
      // The installer ends: the launch comes at the next tick, a second on.
      k.studio.installer = k.studio.file_in_use = false;
      k.studio.now_ms += kSecond;
      EXPECT_FALSE(k.TickWithHolds());
      EXPECT_EQ(launches(), 1);
    }
    // The history counts the launch by its cause's closing words, as ever.
    EXPECT_EQ(CauseOfLaunch(c.lines.back()), c.code ? Cause::kCrashed : Cause::kEnded);
    EXPECT_EQ(std::vector<std::string>(k.log.lines.begin(),
                                       k.log.lines.begin() + std::min(k.log.lines.size(), c.lines.size())),
              c.lines);
  }
}

}  // namespace
}  // namespace orvanth

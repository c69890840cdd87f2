// How the studio's process ended, told from its exit code.
#include "tell/studio_exit.h"

#include "tell/cause.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvanth {
namespace {

// Each named crash, one unnamed error status, the codes of a plain end, and the
// watchdog's own end, which tells nothing whatever its code.
TEST(TellExit, ACrashIsToldByItsCodeAndAPlainEndByItsNumber) {
  const struct {
    std::uint32_t code;
    bool ended_by_watchdog;
    ExitKind kind;
    const char* line;
  } cases[] = {
      {0xC0000005, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0xC0000005 (access violation)"},
      {0xC00000FD, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0xC00000FD (stack overflow)"},
      {0xC0000409, false, ExitKind::kCrashed,
       "The studio crashed: process 4120, exit code 0xC0000409 (stack buffer overrun (fail fast))"},
      {0xC0000374, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0xC0000374 (heap corruption)"},
      {0xC0000094, false, ExitKind::kCrashed,
       "The studio crashed: process 4120, exit code 0xC0000094 (integer division by zero)"},
      {0xC000001D, false, ExitKind::kCrashed,
       "The studio crashed: process 4120, exit code 0xC000001D (illegal instruction)"},
      {0xC0000096, false, ExitKind::kCrashed,
       "The studio crashed: process 4120, exit code 0xC0000096 (privileged instruction)"},
      {0xC0000135, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0xC0000135 (a DLL not found)"},
      {0xC0000142, false, ExitKind::kCrashed,
       "The studio crashed: process 4120, exit code 0xC0000142 (a DLL failed to start)"},
      {0xE0434352, false, ExitKind::kCrashed,
       "The studio crashed: process 4120, exit code 0xE0434352 (a .NET exception)"},
      {0x0EEDFADE, false, ExitKind::kCrashed,
       "The studio crashed: process 4120, exit code 0x0EEDFADE (an exception of a Delphi or C++Builder program)"},
      {0x80000003, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0x80000003 (a breakpoint)"},
      {0x80000002, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0x80000002 (misaligned data)"},
      // An error status without a name of its own: the code alone.
      {0xC0000001, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0xC0000001"},
      {0xFFFFFFFF, false, ExitKind::kCrashed, "The studio crashed: process 4120, exit code 0xFFFFFFFF"},
      // Closed, by itself or from outside (Task Manager ends a process with 1).
      {0, false, ExitKind::kEnded, "The studio's process 4120 ended: exit code 0"},
      {1, false, ExitKind::kEnded, "The studio's process 4120 ended: exit code 1"},
      {3, false, ExitKind::kEnded, "The studio's process 4120 ended: exit code 3"},
      // A warning or information status that is no exception, just below the errors.
      {0x80000001, false, ExitKind::kEnded, "The studio's process 4120 ended: exit code 2147483649"},
      {0xBFFFFFFF, false, ExitKind::kEnded, "The studio's process 4120 ended: exit code 3221225471"},
      // The watchdog's own end (it ends the studio with 0), or a crash that came
      // as it ended it: told by the restart or the condition that ended it.
      {0, true, ExitKind::kNone, ""},
      {0xC0000005, true, ExitKind::kNone, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code << (c.ended_by_watchdog ? " by the watchdog" : ""));
    const ExitTold told = TellExit(4120, c.code, c.ended_by_watchdog);
    EXPECT_EQ(told.kind, c.kind);
    EXPECT_EQ(told.line, c.line);
  }
  EXPECT_EQ(CrashName(0xC0000005), "access violation");
  EXPECT_EQ(CrashName(0xC0000001), "");
  EXPECT_EQ(CrashName(0), "");
}

TEST(TellExit, AnEndSoonAfterTheLaunchSaysHowSoonAndTheHistoryKnowsItsLine) {
  const struct {
    std::uint32_t code;
    std::uint64_t after_ms;
    const char* line;
    Cause cause;
  } cases[] = {
      {0xC0000005, 1500, "The studio crashed 1.5 s after its launch: process 4120, exit code 0xC0000005 (access violation)",
       Cause::kCrashed},
      {0xC0000005, 12049, "The studio crashed 12.0 s after its launch: process 4120, exit code 0xC0000005 (access violation)",
       Cause::kCrashed},
      {0, 59950, "The studio's process 4120 ended 60.0 s after its launch: exit code 0", Cause::kEnded},
      {1, 0, "The studio's process 4120 ended 0.0 s after its launch: exit code 1", Cause::kEnded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ExitTold told = TellExit(4120, c.code, false, c.after_ms);
    EXPECT_EQ(told.line, c.line);
    EXPECT_EQ(CauseOfLine(told.line), c.cause);
    EXPECT_EQ(CauseOfLine(TellExit(4120, c.code, false).line), c.cause) << "the line without the time too";
  }
}

}  // namespace
}  // namespace orvanth

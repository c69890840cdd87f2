/*
 * Checks the portable half of the dumps: names built and read back, the choice of dumps to delete,
 * the lines a crash writes, the one-minute limit and the crashed process's id on a command line.
 * The tests pass in fixed strings and numbers and compare the results exactly, so they need no
 * real dump, folder or crash. Most walk a table of cases, with a trace that tells which row
 * failed. They share only one constant moment, so their order does not matter.
 */
#include "dumps/dump_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanth {
namespace {

// The hour, minute and second have one digit each, so the expected "031502" holds only if every
// field is padded to two digits.
constexpr DumpStamp kAt{2026, 12, 17, 3, 15, 2};

TEST(DumpNames, NamedByProgramProcessMomentAndCause) {
  const struct {
    // A whole path or a bare name. Only the last extension goes: "Orvanth-Studio.v2.exe" keeps
    // ".v2", and "studio" has nothing to lose. The hyphen in that name also means that a reader
    // cannot simply split at the first one.
    const char* program;
    // 4294967295 is the largest value of Windows' 32-bit unsigned long, so the id must survive the
    // round trip without overflow.
    unsigned long pid;
    DumpStamp at;
    const char* word;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\Orvanth\\OrvanthStudio.exe", 4120, kAt, "hung", "OrvanthStudio-4120-20261217-031502-hung.dmp"},
      {"OrvanthStudio.exe", 7, {2027, 1, 2, 23, 59, 59}, "memory", "OrvanthStudio-7-20270102-235959-memory.dmp"},
      {"C:\\v1.2\\Orvanth-Studio.v2.exe", 4294967295ul, kAt, "blocked",
       "Orvanth-Studio.v2-4294967295-20261217-031502-blocked.dmp"},
      {"C:\\Tools\\RestartOrvanth.exe", 880, kAt, "crash", "RestartOrvanth-880-20261217-031502-crash.dmp"},
      {"studio", 1, kAt, "hung", "studio-1-20261217-031502-hung.dmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = DumpFileName(c.program, c.pid, c.at, c.word);
    EXPECT_EQ(name, c.name);
    // Read back as the name of a dump.
    const std::optional<DumpName> read = ReadDumpFileName(name);
    // Ends the test here when nothing was read, since the checks below look inside the optional.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->pid, c.pid);
    EXPECT_EQ(read->word, c.word);
  }
  EXPECT_EQ(DumpsFolderFor("C:\\Tools\\RestartOrvanth.log"), "C:\\Tools\\Dumps");
}

// Only a name DumpFileName makes counts as a dump: never another file of the folder.
TEST(DumpNames, OtherFilesAreNoDumps) {
  // Nearly every name is one step away from a real one: an id of 0 or one too large for 32 bits, a
  // date or time short of digits, a capital in the word, no word at all. The ".dmp.tmp" name
  // matters in use: WriteDump writes under it until the dump is whole, so an unfinished file must
  // not take one of the kept places.
  for (const char* name : {"notes.txt", "OrvanthStudio.dmp", "OrvanthStudio-4120-20261217-031502-hung.dmp.tmp",
                           "-4120-20261217-031502-hung.dmp", "OrvanthStudio-0-20261217-031502-hung.dmp",
                           "OrvanthStudio-4120-2026121-031502-hung.dmp", "OrvanthStudio-4120-20261217-0315-hung.dmp",
                           "OrvanthStudio-x-20261217-031502-hung.dmp", "OrvanthStudio-4120-20261217-031502-Hung.dmp",
                           "OrvanthStudio-4120-20261217-031502-.dmp", "OrvanthStudio-99999999999-20261217-031502-hung.dmp",
                           "OrvanthStudio-4120-20261217-031502-hung.DMP", "crash.dmp", ".dmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadDumpFileName(name), std::nullopt);
  }
}

// The newest five dumps stay, by the moment in their names; every other file stays too.
TEST(DumpNames, TheNewestFiveStayAndNoOtherFileIsDeleted) {
  using Names = std::vector<std::string>;
  const struct {
    const char* what;
    Names folder;
    // Compared element by element, so the order counts too: oldest first. Of seven dumps two go,
    // those of 1 and 2 December, in that order. The folder with other files lists eight names but
    // only five dumps, so nothing goes.
    Names deleted;
  } cases[] = {
      {"an empty folder", {}, {}},
      {"five", {"S-1-20261201-000000-hung.dmp", "S-2-20261202-000000-hung.dmp", "S-3-20261203-000000-hung.dmp",
                "S-4-20261204-000000-hung.dmp", "S-5-20261205-000000-hung.dmp"}, {}},
      {"seven, listed in any order",
       {"S-6-20261206-000000-hung.dmp", "S-1-20261201-000000-hung.dmp", "S-7-20261207-000000-blocked.dmp",
        "S-3-20261203-000000-hung.dmp", "S-2-20261202-235959-memory.dmp", "S-4-20261204-000000-hung.dmp",
        "S-5-20261205-000000-hung.dmp"},
       {"S-1-20261201-000000-hung.dmp", "S-2-20261202-235959-memory.dmp"}},
      {"the moment counts, not the process id or the program",
       {"A-9-20261201-000000-hung.dmp", "Z-1-20261210-000000-hung.dmp", "RestartOrvanth-5-20261203-000000-crash.dmp",
        "B-8-20261209-000000-hung.dmp", "C-7-20261208-000000-hung.dmp", "D-6-20261207-000000-hung.dmp"},
       {"A-9-20261201-000000-hung.dmp"}},
      {"other files neither count nor go",
       {"readme.txt", "S-1-20261201-000000-hung.dmp.tmp", "S-1-20261201-000000-hung.dmp", "old.dmp",
        "S-2-20261202-000000-hung.dmp", "S-3-20261203-000000-hung.dmp", "S-4-20261204-000000-hung.dmp",
        "S-5-20261205-000000-hung.dmp"},
       {}},
      {"two of the same second: by name",
       {"S-2-20261201-000000-hung.dmp", "S-1-20261201-000000-hung.dmp", "S-3-20261203-000000-hung.dmp",
        "S-4-20261204-000000-hung.dmp", "S-5-20261205-000000-hung.dmp", "S-6-20261206-000000-hung.dmp"},
       {"S-1-20261201-000000-hung.dmp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Relies on the default `keep`; another value of kDumpsKept would need other expected lists.
    EXPECT_EQ(DumpsToDelete(c.folder), c.deleted);
  }
}

TEST(OwnCrash, TheLineNamesTheCodeAndWhereItCameFrom) {
  // The line gives the address less the module's base, 0x1A2B3 here, which stays the same wherever
  // the module is loaded.
  EXPECT_EQ(CrashLine(0xC0000005, "RestartOrvanth.exe", 0x140000000ull + 0x1A2B3, 0x140000000ull),
            "RestartOrvanth crashed: exception 0xC0000005 at RestartOrvanth.exe+0x1A2B3");
  EXPECT_EQ(CrashLine(0x80000003, "ntdll.dll", 0x7FFA00001000ull, 0x7FFA00000000ull),
            "RestartOrvanth crashed: exception 0x80000003 at ntdll.dll+0x1000");
  // A thread started at address 0: in no module.
  EXPECT_EQ(CrashLine(0xC0000005, "", 0, 0), "RestartOrvanth crashed: exception 0xC0000005 at 0x0");
  // Without a module there is no base to count from, so the whole address is written.
  EXPECT_EQ(CrashLine(0xC00000FD, "", 0xDEADBEEF, 0), "RestartOrvanth crashed: exception 0xC00000FD at 0xDEADBEEF");
  EXPECT_EQ(TerminateLine("vector::_M_range_check"),
            "RestartOrvanth crashed: an exception nothing caught: vector::_M_range_check");
}

// Started again only after a minute: a crash at every start would loop.
TEST(OwnCrash, StartedAgainOnlyAfterAMinute) {
  EXPECT_FALSE(RelaunchAfterCrash(0));
  // The limit itself counts as long enough: 59999 ms is refused, 60000 ms is accepted.
  EXPECT_FALSE(RelaunchAfterCrash(kRelaunchAfterMs - 1));
  EXPECT_TRUE(RelaunchAfterCrash(kRelaunchAfterMs));
  EXPECT_TRUE(RelaunchAfterCrash(24ull * 3600 * 1000));
}

// The copy started after a crash knows the crashed one by its id; no other start does.
TEST(OwnCrash, TheNewCopyReadsTheCrashedProcessFromItsCommandLine) {
  // HandleOwnCrashes puts this text behind the quoted exe path, and CrashedPidOf must read it
  // back, so the two change together.
  EXPECT_EQ(RelaunchArguments(4120), "--after-crash=4120");
  const struct {
    const char* command_line;
    // No value means an ordinary start, for which WaitForCrashedCopy waits for nothing. The
    // program is skipped before the argument is looked for, so the same text inside a quoted
    // folder name does not count, nor does anything behind a quote that is never closed. Trailing
    // spaces are allowed; a sign, a trailing letter, 0, a second argument or 4294967296, one past
    // the largest id, is not.
    std::optional<unsigned long> pid;
  } cases[] = {
      {"\"C:\\Program Files\\RO\\RestartOrvanth.exe\" --after-crash=4120", 4120},
      {"C:\\Tools\\RestartOrvanth.exe --after-crash=4120  ", 4120},
      {"\"C:\\a b\\RestartOrvanth.exe\"--after-crash=7", 7},
      {"\"C:\\a b\\RestartOrvanth.exe\" --after-crash=4294967295", 4294967295ul},
      {"\"C:\\a b\\RestartOrvanth.exe\"", std::nullopt},
      {"RestartOrvanth.exe", std::nullopt},
      {"RestartOrvanth.exe ", std::nullopt},
      {"\"C:\\a b\\RestartOrvanth.exe --after-crash=4120", std::nullopt},
      {"\"C:\\--after-crash=1\\RestartOrvanth.exe\"", std::nullopt},
      {"RestartOrvanth.exe --after-crash=", std::nullopt},
      {"RestartOrvanth.exe --after-crash=0", std::nullopt},
      {"RestartOrvanth.exe --after-crash=-1", std::nullopt},
      {"RestartOrvanth.exe --after-crash=12x", std::nullopt},
      {"RestartOrvanth.exe --after-crash=4294967296", std::nullopt},
      {"RestartOrvanth.exe --after-crash=1 --after-crash=2", std::nullopt},
      {"RestartOrvanth.exe /restart", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command_line);
    EXPECT_EQ(CrashedPidOf(c.command_line), c.pid);
  }
}

}  // namespace
}  // namespace orvanth

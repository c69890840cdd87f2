// The minidumps the watchdog keeps for whoever mends a program: of a studio it
// ends because it hung, stood behind its box or outgrew its memory, and of the
// watchdog itself when it crashes. Their names, which of them are kept, the
// line a crash of the watchdog writes, and when the crashed watchdog starts
// itself again. Portable: the Win32 half (dumps/win32) writes the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanth {

// The folder beside the log that holds the dumps.
inline constexpr char kDumpsFolder[] = "Dumps";
// "C:\Tools\Dumps" for the log "C:\Tools\RestartOrvanth.log".
std::string DumpsFolderFor(std::string_view log_path);
// The dumps kept in that folder: the newest; older ones are deleted as a new
// one is written.
inline constexpr std::size_t kDumpsKept = 5;
// A dump of the studio that takes longer is abandoned, and the end goes ahead.
inline constexpr std::uint32_t kStudioDumpMs = 30000;
// The word a dump of the watchdog itself is named with.
inline constexpr char kOwnCrashWord[] = "crash";

// A local date and time, to the second.
struct DumpStamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  friend bool operator==(const DumpStamp&, const DumpStamp&) = default;
};

// "OrvanthStudio-4120-20261217-031502-hung.dmp": the program's file name
// without its extension (`program` may be a whole path), its process id, the
// moment and the cause's word.
std::string DumpFileName(std::string_view program, unsigned long pid, const DumpStamp& at, std::string_view word);

// A name read back: only one that DumpFileName makes matches.
struct DumpName {
  std::string program;
  unsigned long pid = 0;
  std::string stamp;  // "20261217-031502", which sorts as the moments do
  std::string word;
};
std::optional<DumpName> ReadDumpFileName(std::string_view name);

// The files of `names` (a folder's file names) to delete so that the newest
// `keep` of the dumps stay: only names that DumpFileName makes count, and any
// other file is never named; the oldest by their moment first, and between
// dumps of the same second, by name.
std::vector<std::string> DumpsToDelete(const std::vector<std::string>& names, std::size_t keep = kDumpsKept);

// "RestartOrvanth crashed: exception 0xC0000005 at RestartOrvanth.exe+0x1A2B3";
// an address in no module: "at 0x0".
std::string CrashLine(std::uint32_t code, std::string_view module, std::uint64_t address, std::uint64_t module_base);
// "RestartOrvanth crashed: an exception nothing caught: <what>" (std::terminate).
std::string TerminateLine(std::string_view what);

// A watchdog that crashes before it has run this long is not started again: a
// crash at every start would otherwise loop.
inline constexpr std::uint64_t kRelaunchAfterMs = 60000;
bool RelaunchAfterCrash(std::uint64_t ran_ms);
// How long the copy started after a crash waits for the crashed one to end
// before it takes the session's place.
inline constexpr std::uint32_t kCrashedCopyWaitMs = 10000;

// The arguments of the copy that a crashed watchdog starts: the crashed
// process's id, which the new copy waits to end.
std::string RelaunchArguments(unsigned long crashed_pid);
// The crashed process's id from a whole command line (the program first, as
// Windows gives it, quoted or not); none for a copy started otherwise.
std::optional<unsigned long> CrashedPidOf(std::string_view command_line);

}  // namespace orvanth

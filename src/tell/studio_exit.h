// How the studio's process ended, told from its exit code: a crash by its
// code and name, or a plain end by its number. The keeper tells it when it lets
// a process go, and the history reads the same lines back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanth {

// How the studio's process ended, told from its exit code (GetExitCodeProcess).
enum class ExitKind {
  kNone,     // the watchdog ended it itself: the restart or condition that did tells it
  kEnded,    // it ended with 0 or any code that is no error status: closed, by itself or from outside
  kCrashed,  // an NTSTATUS error (0xC0000000 and above) or an unhandled exception's code
};
struct ExitTold {
  ExitKind kind = ExitKind::kNone;
  std::string line;  // the log's line; empty with kNone
  friend bool operator==(const ExitTold&, const ExitTold&) = default;
};
// The common crashes' names ("access violation"); empty for any other code.
std::string_view CrashName(std::uint32_t code);
// Whether `code` is a crash's: an error status, or an unhandled exception's code.
bool IsCrashCode(std::uint32_t code);
// An exit code as the log tells it: a crash's in hexadecimal with its name,
// "0xC0000005 (access violation)"; any other in decimal, "0".
std::string ExitCodeText(std::uint32_t code);
// What the end of the studio's process `pid` with exit code `code` tells:
// "The studio crashed: process 4120, exit code 0xC0000005 (access violation)",
// "The studio's process 4120 ended: exit code 0", or nothing when the watchdog
// ended it itself (it ends the studio with exit code 0). An end that came
// `after_launch_ms` after the watchdog launched it says so: "The studio crashed
// 1.5 s after its launch: process 4120, ...", "The studio's process 4120 ended
// 1.5 s after its launch: exit code 0".
ExitTold TellExit(unsigned long pid, std::uint32_t code, bool ended_by_watchdog,
                  std::optional<std::uint64_t> after_launch_ms = std::nullopt);

}  // namespace orvanth

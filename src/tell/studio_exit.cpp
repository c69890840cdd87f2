#include "tell/studio_exit.h"

namespace orvanth {

std::string_view CrashName(std::uint32_t code) {
  switch (code) {
    case 0xC0000005: return "access violation";
    case 0xC00000FD: return "stack overflow";
    case 0xC0000409: return "stack buffer overrun (fail fast)";
    case 0xC0000374: return "heap corruption";
    case 0xC0000094: return "integer division by zero";
    case 0xC000001D: return "illegal instruction";
    case 0xC0000096: return "privileged instruction";
    case 0xC0000135: return "a DLL not found";
    case 0xC0000142: return "a DLL failed to start";
    case 0xE0434352: return "a .NET exception";
    case 0x0EEDFADE: return "an exception of a Delphi or C++Builder program";
    case 0x80000003: return "a breakpoint";
    case 0x80000002: return "misaligned data";
  }
  return {};
}

namespace {

// The code of an exception that ends a process nothing handled it in. Windows
// ends such a process with the exception's code: an NTSTATUS error, a
// language runtime's own code (0xE0434352 is .NET's, 0x0EEDFADE Delphi's and
// C++Builder's), or one of the two warning statuses that are exceptions (an
// int 3 left in a program, a misaligned access on a system that faults on it).

std::string Hex(std::uint32_t code) {
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(code >> shift) & 0xF];
  return text;
}

// "1.5 s after its launch": to a tenth of a second.
std::string AfterLaunch(std::uint64_t ms) {
  const std::uint64_t tenths = (ms + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s after its launch";
}

}  // namespace

bool IsCrashCode(std::uint32_t code) {
  return code >= 0xC0000000 || code == 0x0EEDFADE || code == 0x80000003 || code == 0x80000002;
}

std::string ExitCodeText(std::uint32_t code) {
  if (!IsCrashCode(code)) return std::to_string(code);
  std::string text = Hex(code);
  if (const std::string_view name = CrashName(code); !name.empty()) text += " (" + std::string(name) + ")";
  return text;
}

ExitTold TellExit(unsigned long pid, std::uint32_t code, bool ended_by_watchdog,
                  std::optional<std::uint64_t> after_launch_ms) {
  if (ended_by_watchdog) return {};
  const std::string when = after_launch_ms ? " " + AfterLaunch(*after_launch_ms) : std::string();
  if (!IsCrashCode(code)) {
    return {ExitKind::kEnded, "The studio's process " + std::to_string(pid) + " ended" + when +
                                  ": exit code " + ExitCodeText(code)};
  }
  return {ExitKind::kCrashed,
          "The studio crashed" + when + ": process " + std::to_string(pid) + ", exit code " + ExitCodeText(code)};
}

}  // namespace orvanth

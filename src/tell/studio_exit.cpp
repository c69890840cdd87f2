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
bool IsCrashCode(std::uint32_t code) {
  return code >= 0xC0000000 || code == 0x0EEDFADE || code == 0x80000003 || code == 0x80000002;
}

std::string Hex(std::uint32_t code) {
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(code >> shift) & 0xF];
  return text;
}

}  // namespace

ExitTold TellExit(unsigned long pid, std::uint32_t code, bool ended_by_watchdog) {
  if (ended_by_watchdog) return {};
  if (!IsCrashCode(code)) {
    return {ExitKind::kEnded,
            "The studio's process " + std::to_string(pid) + " ended: exit code " + std::to_string(code)};
  }
  std::string line = "The studio crashed: process " + std::to_string(pid) + ", exit code " + Hex(code);
  if (const std::string_view name = CrashName(code); !name.empty()) line += " (" + std::string(name) + ")";
  return {ExitKind::kCrashed, line};
}

}  // namespace orvanth

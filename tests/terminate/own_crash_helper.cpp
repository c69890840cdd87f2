// A program that crashes under the watchdog's own crash handling, its line
// told on stdout, its dump in the temporary folder's orvanth-own-crash-dumps:
//   own_crash_helper throw    an exception nothing caught (std::terminate)
//   own_crash_helper access   an access violation in the exe's own code
// Both within their first minute: told and dumped, not started again.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "dumps/win32/own_crash.h"

namespace {

void Tell(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  wchar_t temp[MAX_PATH];
  const DWORD n = ::GetTempPathW(MAX_PATH, temp);
  orvanth::win32::HandleOwnCrashes(std::wstring(temp, n) + L"orvanth-own-crash-dumps", Tell);
  const char* what = argc > 1 ? argv[1] : "";
  if (std::strcmp(what, "throw") == 0) throw std::runtime_error("the studio is gone");
  if (std::strcmp(what, "access") == 0) {
    // A write to an address no process has, from the exe's own code (Wine
    // lets a program write at address 0).
    volatile int* const nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{0x8000000000000000ull});
    *nowhere = 1;
  }
  return 0;
}

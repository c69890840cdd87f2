// The watchdog's own crash: an exception that no code of any of its threads
// handled, or std::terminate. Either is told in one line (and, through the
// program's `tell`, as an event), leaves a dump of the watchdog in the Dumps
// folder, starts a new copy of the program when this one ran for a minute at
// least, and ends the process at once: no box of Windows' or of the C runtime's
// sits on an unattended screen holding the session's place. The error mode
// that the studio inherits stays Windows' default: nothing here changes it.
#pragma once

#include <windows.h>

#include <string>

namespace orvanth::win32 {

// What the program does with the crash's line: the log and the event log. Runs
// once, on the crashing thread (std::terminate's) or the thread whose
// exception nothing handled.
using CrashTell = void (*)(const std::string& line);

// Takes the crashes from now on; the dumps go to `dumps_folder`. dbghelp.dll is
// loaded here, ahead of any crash, and a thread made that ends the process
// should the handling of a crash never end.
void HandleOwnCrashes(const std::wstring& dumps_folder, CrashTell tell);

// Ends the program as a crash: `line` told, the dump, the new copy, the end.
// What the handlers above run; `exception` is null for std::terminate.
[[noreturn]] void EndAsCrashed(const std::string& line, EXCEPTION_POINTERS* exception);

// For a copy that a crashed watchdog started (its id on the command line):
// waits for that copy to end, kCrashedCopyWaitMs at most. True when this copy
// was started so.
bool WaitForCrashedCopy();

// Asks Windows to start the program again at sign-in after a restart for its
// updates; not after a crash or a hang, which the program handles itself.
// RegisterApplicationRestart is looked up at run time.
void AskForRestartAfterUpdates();

}  // namespace orvanth::win32

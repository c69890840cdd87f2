// The only two things the program does to the target: end its process and launch it.
#pragma once

#include <windows.h>

#include <string>

namespace orvanth {

// True when a top-level window of the target's class exists, whatever its title.
bool TargetWindowExists();

// The process that shows the target's window; 0 when there is none.
unsigned long TargetProcessId();

struct TargetEnd {
  unsigned long pid = 0;  // the process asked to end; 0 when there was no window
  std::string failure;    // the system's reason when it could not be ended
};

// Ends, at once and with exit code 0, the process that created the top-level
// window of the target's class that the system finds first. Waits for nothing;
// does nothing when there is no such window. A process that cannot be opened or
// ended stays running, and the result says why.
TargetEnd CloseOrvanthProcess();

enum class LaunchResult { kLaunched, kNoFile, kRefused };
struct LaunchOutcome {
  LaunchResult result = LaunchResult::kNoFile;
  std::string failure;  // the shell's reason, with kRefused
};

// Asks the shell to "open" `path_utf8` in its folder, with empty parameters and a
// normal window, when it names an existing file; a missing file is no failure,
// just nothing to launch. Examines nothing afterwards.
LaunchOutcome LaunchOrvanth(HWND owner, const std::string& path_utf8);

}  // namespace orvanth

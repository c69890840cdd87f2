// The only two things the program does to the target: end its process and launch it.
#pragma once

#include <windows.h>

#include <string>

namespace orvanth {

// True when a top-level window of the target's class exists, whatever its title.
bool TargetWindowExists();

// Ends, at once and with exit code 0, the process that created the top-level
// window of the target's class that the system finds first. Waits for nothing;
// does nothing when there is no such window. A process that cannot be opened or
// ended stays running, and the system's reason goes to ReportFailure.
void CloseOrvanthProcess();

// Asks the shell to "open" `path_utf8` in its folder, with empty parameters and a
// normal window, when it names an existing file; a missing file is no failure,
// just nothing to launch. A launch the shell refuses goes to ReportFailure.
void LaunchOrvanth(HWND owner, const std::string& path_utf8);

}  // namespace orvanth

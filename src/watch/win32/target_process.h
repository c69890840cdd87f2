// The only two things the program does to the target: end its process and launch it.
#pragma once

#include <windows.h>

#include <string>

#include "watch/studio_keeper.h"
#include "watch/win32/studio_watch.h"

namespace orvanth {

struct TargetEnd {
  unsigned long pid = 0;  // the process asked to end; 0 when there was no window
  std::string failure;    // the system's reason when it could not be ended
};

// Ends, at once and with exit code 0 and through its handle, the process that
// `studio` follows: the one that showed the target's window at this tick. Waits
// for nothing; does nothing when no process is followed. A process that could
// not be opened, or not with the right to end it, stays running, and the result
// says why.
TargetEnd CloseOrvanthProcess(StudioProcess& studio);

// Asks the shell to "open" `path_utf8` in its folder, with empty parameters and a
// normal window owned by `owner`, when it names an existing file; a missing file
// is no failure, just nothing to launch. The shell shows nothing of its own: no
// error box and no security prompt for a downloaded file, since the launch runs
// unattended inside the watchdog's tick. A studio that asks for administrator
// rights still brings Windows' consent prompt (no flag turns it off), and the
// call returns when it is answered; a "No" is a refusal like any other. Waits
// neither for the studio's window nor for its start-up, and examines nothing
// afterwards. The process the shell started comes back in `process` when the
// shell gives one (a handle the caller owns, with its id in the outcome); null
// otherwise, as for a launch that goes through a program already running.
LaunchOutcome LaunchOrvanth(HWND owner, const std::string& path_utf8, HANDLE* process = nullptr);

// Why the shell refused to open a file: the system's text for `last_error`, the
// thread's last error taken right after the call; when that is 0, the text for
// the shell's own answer (ShellExecuteW's result, or hInstApp of ShellExecuteExW),
// an SE_ERR_ code; "no reason given" when neither says anything.
std::string ShellRefusalReason(DWORD last_error, INT_PTR shell_answer);

}  // namespace orvanth

// The only two things the program does to the target: end its process and launch it.
#pragma once

#include <windows.h>

#include <string>

namespace orvanth {

// True when a top-level window of the target's class exists, whatever its title.
bool TargetWindowExists();

// Ends, at once and with exit code 0, the process that created the top-level
// window of the target's class that the system finds first. Waits for nothing,
// reports nothing; does nothing when there is no such window.
void CloseOrvanthProcess();

// True when `path` names an existing file-system entry that is not a folder.
bool IsExistingFile(const std::wstring& path);

// Asks the shell to "open" `path_utf8` in its folder, with empty parameters and a
// normal window, when it names an existing file. Examines nothing afterwards.
void LaunchOrvanth(HWND owner, const std::string& path_utf8);

}  // namespace orvanth

// Programs that Windows starts when the user signs in: the values of the current
// user's Run key (HKCU\Software\Microsoft\Windows\CurrentVersion\Run).
#pragma once

#include <string>

namespace orvanth::win32 {

// True when the Run key holds `name` with `command`, compared without regard to case.
bool RunsAtSignIn(const std::wstring& name, const std::wstring& command);

// Sets `name` to `command` (replacing what it held), or removes it. False when
// the system refused.
bool SetRunAtSignIn(const std::wstring& name, const std::wstring& command, bool run);

}  // namespace orvanth::win32

// Programs that Windows starts when the user signs in: the values of the current
// user's Run key, less those that Task Manager's Startup tab (or Settings'
// Startup apps, Windows 8 and later) has turned off. That tab leaves the Run
// value in place and records its choice beside it, in the StartupApproved key,
// under the same name: binary data whose first byte is odd for "disabled" (03)
// and even for "enabled" (02, 06); no value there means enabled.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/registry.h"

namespace orvanth::win32 {

// Under HKEY_CURRENT_USER.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// True when Windows starts `command` at sign-in under `name`: the Run key holds
// `name` with `command` (a string, compared without regard to case), and the
// StartupApproved value of `name` is absent or says enabled. Anything that
// leaves this in doubt reads as false: a key or value that cannot be read for
// another reason than its absence, and an empty StartupApproved value, which
// holds no flag either way (of whatever type, its first byte decides, as for
// the binary one). False is the side that mends itself: choosing the item then
// turns sign-in start on and removes the StartupApproved value, after which the
// answer is certain. Only reads: creates no key.
bool RunsAtSignIn(const std::wstring& name, const std::wstring& command, Registry& registry = CurrentUserRegistry());

// What a change did: ERROR_SUCCESS, or the system's code for the step that was
// refused and the key it was refused on.
struct SignInChange {
  LSTATUS status = ERROR_SUCCESS;
  const wchar_t* key = nullptr;  // kRunKey or kStartupApprovedKey
  explicit operator bool() const { return status == ERROR_SUCCESS; }
  // "HKCU\Software\...\Run: Access is denied." for a refused step.
  std::string Reason() const;
};

// With `run`, sets `name` in the Run key to `command` (creating the key where
// missing, replacing what the value held), then removes the StartupApproved
// value of `name`, whatever it says: a "disabled" one would keep Windows from
// starting the program, and without one Windows reads "enabled". Without `run`,
// removes the Run value and leaves the StartupApproved one, as Windows does when
// a Run value goes (with no Run value it starts nothing). A value or key that is
// already gone counts as removed. Stops at the first refused step.
SignInChange SetRunAtSignIn(const std::wstring& name, const std::wstring& command, bool run,
                            Registry& registry = CurrentUserRegistry());

}  // namespace orvanth::win32

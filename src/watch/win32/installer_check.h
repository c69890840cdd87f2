// Whether an installer is at work on the studio, as Windows tells it: Windows
// Installer's mutex, and the studio's file held open for writing by another
// process. The installer wait (watch/installer_wait) asks these.
#pragma once

#include <windows.h>

#include <string>

namespace orvanth::win32 {

// The calls, one per step, behind an interface: the program uses the system's,
// and a test a fake that answers as Windows documents (the mutex of Windows
// Installer's service, run as LocalSystem, may refuse this user's open with
// access denied, which Wine, checking no rights on named objects, never does).
class InstallerCalls {
 public:
  virtual ~InstallerCalls() = default;
  // OpenMutexW(access, FALSE, name): the mutex, or null with the reason in `error`.
  virtual HANDLE OpenMutex(DWORD access, const wchar_t* name, DWORD& error) = 0;
  // CreateFileW(path, access, share, no security, OPEN_EXISTING, 0, no
  // template): the file, or INVALID_HANDLE_VALUE with the reason in `error`.
  virtual HANDLE OpenFile(const wchar_t* path, DWORD access, DWORD share, DWORD& error) = 0;
  // CloseHandle.
  virtual void Close(HANDLE handle) = 0;
};

// The system's.
InstallerCalls& SystemInstallerCalls();

// The mutex that Windows Installer holds while it runs an installation's
// execution sequence (the one that replaces files), in the global namespace.
inline constexpr wchar_t kWindowsInstallerMutex[] = L"Global\\_MSIExecute";

// True while the mutex exists: opened to wait on, or refused with access
// denied (it exists, and its rights leave this user out). Any other refusal
// (ERROR_FILE_NOT_FOUND: none) is no installer.
bool WindowsInstallerRunning(InstallerCalls& calls);

// True while another process holds the file at `path` open for writing (or to
// delete or rename it): an open to read that lets others only read is refused
// with a sharing violation. A file that is not there, or that this user may not
// read, is not held by an installer as far as the launch knows: the shell
// tells what it makes of it.
bool FileOpenForWriting(InstallerCalls& calls, const std::wstring& path);

}  // namespace orvanth::win32

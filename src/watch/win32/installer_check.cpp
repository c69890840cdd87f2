/*
 * Each question is answered by trying an open: for the mutex success means an installer, for the
 * file it means no writer. A handle obtained is closed before the answer returns, so nothing is
 * held between calls.
 */
#include "watch/win32/installer_check.h"

namespace orvanth::win32 {
namespace {

class SystemCalls : public InstallerCalls {
 public:
  HANDLE OpenMutex(DWORD access, const wchar_t* name, DWORD& error) override {
    const HANDLE mutex = ::OpenMutexW(access, FALSE, name);
    error = mutex ? ERROR_SUCCESS : ::GetLastError();
    return mutex;
  }
  HANDLE OpenFile(const wchar_t* path, DWORD access, DWORD share, DWORD& error) override {
    const HANDLE file = ::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileW fails with INVALID_HANDLE_VALUE, not with null as OpenMutexW does.
    error = file != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : ::GetLastError();
    return file;
  }
  void Close(HANDLE handle) override {
    // Fails only for a handle that is not open, which these never are.
    ::CloseHandle(handle);
  }
};

}  // namespace

InstallerCalls& SystemInstallerCalls() {
  static SystemCalls calls;
  return calls;
}

bool WindowsInstallerRunning(InstallerCalls& calls) {
  DWORD error = ERROR_SUCCESS;
  const HANDLE mutex = calls.OpenMutex(SYNCHRONIZE, kWindowsInstallerMutex, error);
  if (mutex) {
    // Kept open, this handle would keep the mutex in existence after the installer let go, and
    // later calls would still return true.
    calls.Close(mutex);
    return true;
  }
  return error == ERROR_ACCESS_DENIED;
}

bool FileOpenForWriting(InstallerCalls& calls, const std::wstring& path) {
  if (path.empty()) return false;
  DWORD error = ERROR_SUCCESS;
  const HANDLE file = calls.OpenFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, error);
  if (file != INVALID_HANDLE_VALUE) {
    // While open, this handle would itself refuse other programs' opens for writing.
    calls.Close(file);
    return false;
  }
  return error == ERROR_SHARING_VIOLATION;
}

}  // namespace orvanth::win32

#include "platform/win32/system_library.h"

#include <string>

namespace orvanth::win32 {

HMODULE LoadSystemLibrary(const wchar_t* name, DWORD& error) {
  wchar_t folder[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    error = n ? ERROR_BUFFER_OVERFLOW : ::GetLastError();
    return nullptr;
  }
  const HMODULE module = ::LoadLibraryW((std::wstring(folder, n) + L"\\" + name).c_str());
  error = module ? ERROR_SUCCESS : ::GetLastError();
  return module;
}

}  // namespace orvanth::win32

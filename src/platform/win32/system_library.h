// A DLL of Windows' own, loaded from the system folder by its whole path, so
// that no DLL of that name beside the program or in the current folder is
// loaded in its place (the way that needs no update on Windows 7, where
// LOAD_LIBRARY_SEARCH_SYSTEM32 does).
#pragma once

#include <windows.h>

namespace orvanth::win32 {

// The module, or null with the system's reason in `error`.
HMODULE LoadSystemLibrary(const wchar_t* name, DWORD& error);

}  // namespace orvanth::win32

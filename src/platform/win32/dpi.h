// The DPI a window is shown at, on every Windows from 7 on: the functions that
// tell it best came with later versions, so each is looked up at run time.
#pragma once

#include <windows.h>

namespace orvanth::win32 {

// The window's own DPI (Windows 10 1607 and later), else that of the monitor it
// is on (Windows 8.1 and later), else the system's; 96 when none can be read.
UINT WindowDpi(HWND window);

}  // namespace orvanth::win32

/*
 * Finds a window's DPI by trying the most exact source first. WindowDpi looks up the two newer
 * system functions on its first call and keeps the pointers, then falls through to the screen's
 * device context when a function is absent, fails or answers 0.
 */
#include "platform/win32/dpi.h"

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/system_library.h"

namespace orvanth::win32 {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

// A function of a system DLL, or null where this Windows has none.
template <typename Fn>
Fn SystemFunction(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// shcore.dll from the system folder only. Windows 7 has none.
HMODULE ShcoreDll() {
  // The error code is not needed: a null module makes SystemFunction return null, and WindowDpi
  // then skips the monitor step.
  DWORD error = 0;
  return LoadSystemLibrary(L"shcore.dll", error);
}

UINT SystemDpi() {
  WindowDC screen(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace

UINT WindowDpi(HWND window) {
  static const auto for_window = SystemFunction<GetDpiForWindowFn>(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
  static const auto for_monitor = SystemFunction<GetDpiForMonitorFn>(ShcoreDll(), "GetDpiForMonitor");
  if (window && for_window) {
    if (const UINT dpi = for_window(window)) return dpi;
  }
  if (window && for_monitor) {
    UINT x = 0, y = 0;
    const HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor && SUCCEEDED(for_monitor(monitor, kEffectiveDpi, &x, &y)) && x) return x;
  }
  // A null window comes straight here, as both steps above need one.
  return SystemDpi();
}

}  // namespace orvanth::win32

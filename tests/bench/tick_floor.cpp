// The floor that a watchdog tick is measured against: a bare program with a
// window and four controls whose one-second timer reads the clock and looks for
// the studio's window, and does nothing else. scripts/bench_tick.sh compares the
// CPU time that it and RestartOrvanth.exe spend per tick.
//
// Built a second time as tick_floor_styled.exe with TICK_FLOOR_STYLED: the same
// program with what the watchdog sets up beside its tick, its manifest (visual
// styles, DPI awareness, from tick_floor_styled.rc), COM on the window's thread
// and the common controls it registers.
#include <windows.h>
#ifdef TICK_FLOOR_STYLED
#include <commctrl.h>
#include <objbase.h>
#endif

namespace {

int RunFloor(HINSTANCE instance, int show) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_TIMER) {
      SYSTEMTIME now;
      ::GetLocalTime(&now);
      ::FindWindowW(L"TOrvanthStudio_Main", nullptr);
      return 0;
    }
    if (msg == WM_DESTROY) {
      ::PostQuitMessage(0);
      return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  };
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"TickFloor";
  ::RegisterClassExW(&wc);
  HWND window = ::CreateWindowExW(0, L"TickFloor", L"Tick floor", WS_OVERLAPPEDWINDOW, 40, 40, 392, 159, nullptr,
                                  nullptr, instance, nullptr);
  if (!window) return 1;
  ::CreateWindowExW(0, L"STATIC", L"File", WS_CHILD | WS_VISIBLE, 4, 8, 16, 13, window, nullptr, instance, nullptr);
  ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 36, 4, 329, 21, window,
                    nullptr, instance, nullptr);
  ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"00:00:00", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 163, 31, 98, 21,
                    window, nullptr, instance, nullptr);
  ::CreateWindowExW(0, L"BUTTON", L"Restart", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 108, 60, 137, 25, window, nullptr,
                    instance, nullptr);
  ::SetTimer(window, 1, 1000, nullptr);
  ::ShowWindow(window, show);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
#ifdef TICK_FLOOR_STYLED
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) return 1;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
  ::InitCommonControlsEx(&controls);
  const int code = RunFloor(instance, show);
  ::CoUninitialize();
  return code;
#else
  return RunFloor(instance, show);
#endif
}

// A stand-in for the studio program in tests and demonstrations: it shows a main
// window of the studio's class and appends "<pid>|<working folder>" to
// stand_in.log beside its executable each time it starts.
//
//   OrvanthStudio.exe [--class NAME] [--title TEXT] [--lifetime-ms N]
//
// With --lifetime-ms it ends by itself after that time. Posted the registered
// message "OrvanthStandIn.Hang", its window thread stops reading messages for
// wParam milliseconds (0: until the process is ended), as a hung studio does.
// Posted "OrvanthStandIn.Exit", it ends at once with the exit code in wParam,
// as a crash ends a program (Windows ends it with the exception's code, its
// window going with it: no WM_DESTROY runs). Posted "OrvanthStandIn.Take", it
// commits wParam MB more of private memory and writes to every page of it, so
// that the memory counts however the system counts it (Wine counts what is
// resident), as a studio that leaks does. Posted "OrvanthStandIn.Box", it shows
// a message box owned by its window, which disables the window while it stands,
// as a program's own error box does ("Access violation at address ...").
// With ORVANTH_STAND_IN_CRASH_MS=N in its environment (inherited from the
// watchdog that launches it), it ends N ms after its window shows with exit
// code 0xC0000005, as a studio that crashes at every start does.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

UINT g_hang_message = 0;
UINT g_exit_message = 0;
UINT g_take_message = 0;
UINT g_box_message = 0;
constexpr UINT_PTR kCrashTimer = 2;

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_hang_message && msg == g_hang_message) {
    ::Sleep(wp ? static_cast<DWORD>(wp) : INFINITE);
    return 0;
  }
  if (g_take_message && msg == g_take_message) {
    const SIZE_T bytes = static_cast<SIZE_T>(wp) * 1024 * 1024;
    // Never freed: the process keeps it until it ends.
    if (auto* memory = static_cast<volatile char*>(::VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE,
                                                                   PAGE_READWRITE))) {
      for (SIZE_T at = 0; at < bytes; at += 4096) memory[at] = 1;
    }
    return 0;
  }
  if (g_box_message && msg == g_box_message) {
    ::MessageBoxW(hwnd, L"Access violation at address 0040A1B2. Ошибка чтения адреса 00000000.", L"Orvanth Studio",
                  MB_OK | MB_ICONERROR);
    return 0;
  }
  if (g_exit_message && msg == g_exit_message) {
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(wp));
    return 0;
  }
  switch (msg) {
    case WM_TIMER:
      if (wp == kCrashTimer) ::TerminateProcess(::GetCurrentProcess(), 0xC0000005);
      ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      RECT rc;
      ::GetClientRect(hwnd, &rc);
      ::DrawTextW(dc, L"Orvanth Studio stand-in", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

void AppendLog() {
  wchar_t exe[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
  std::wstring log(exe, n);
  log = log.substr(0, log.find_last_of(L'\\') + 1) + L"stand_in.log";
  wchar_t cwd[MAX_PATH * 4];
  const DWORD m = ::GetCurrentDirectoryW(static_cast<DWORD>(std::size(cwd)), cwd);
  const std::wstring line = std::to_wstring(::GetCurrentProcessId()) + L"|" + std::wstring(cwd, m) + L"\n";
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                          nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr,
                        nullptr);
  HANDLE file = ::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  std::wstring class_name = L"TOrvanthStudio_Main";
  std::wstring title = L"Orvanth Studio";
  UINT lifetime_ms = 0;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring option = argv[i];
    if (option == L"--class") class_name = argv[i + 1];
    else if (option == L"--title") title = argv[i + 1];
    else if (option == L"--lifetime-ms") lifetime_ms = static_cast<UINT>(std::wcstoul(argv[i + 1], nullptr, 10));
  }
  ::LocalFree(argv);

  AppendLog();
  g_hang_message = ::RegisterWindowMessageW(L"OrvanthStandIn.Hang");
  g_exit_message = ::RegisterWindowMessageW(L"OrvanthStandIn.Exit");
  g_take_message = ::RegisterWindowMessageW(L"OrvanthStandIn.Take");
  g_box_message = ::RegisterWindowMessageW(L"OrvanthStandIn.Box");

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = class_name.c_str();
  ::RegisterClassExW(&wc);
  HWND hwnd = ::CreateWindowExW(0, class_name.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 480, 80, 360, 200, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  if (lifetime_ms) ::SetTimer(hwnd, 1, lifetime_ms, nullptr);
  wchar_t crash_ms[16] = {};
  if (::GetEnvironmentVariableW(L"ORVANTH_STAND_IN_CRASH_MS", crash_ms, 16) && crash_ms[0]) {
    ::SetTimer(hwnd, kCrashTimer, static_cast<UINT>(std::wcstoul(crash_ms, nullptr, 10)), nullptr);
  }
  ::ShowWindow(hwnd, show);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

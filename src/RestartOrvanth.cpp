// RestartOrvanth: keeps the Orvanth studio program running and restarts it once
// a day at the time the user sets.
#include <windows.h>
#include <objbase.h>

#include "Unit1.h"
#include "platform/failure.h"
#include "platform/win32/application.h"
#include "platform/win32/locale.h"
#include "platform/win32/text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace orvanth;
  // Failures the watchdog goes on after are told to a debugger, if one listens.
  SetFailureSink([](const std::string& text) { ::OutputDebugStringW(win32::Widen(text + "\n").c_str()); });
  // The shell asks for COM on the thread that opens files through it: an "open"
  // can go through handlers that need it. A failure leaves the shell to cope
  // without, as it does for programs that never ask.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct ComScope {
    bool initialised;
    ~ComScope() {
      if (initialised) ::CoUninitialize();
    }
  } com_scope{SUCCEEDED(com)};
  try {
    win32::TApplication application;
    // The time texts follow the locale: read now, and again when the user changes it.
    win32::CurrentTimeFormat();
    application.OnSettingsChange = [] { win32::ReloadTimeFormatFromUserDefault(); };

    TForm1 form(application);
    Form1 = &form;
    form.Create();
    const int code = application.Run(form);
    // The target is left running; the timer stops with the window.
    Form1 = nullptr;
    return code;
  } catch (const std::exception& e) {
    // Only a window the program cannot go without gets here: the system refused it.
    Form1 = nullptr;
    ::MessageBoxW(nullptr, win32::Widen(e.what()).c_str(), L"RestartOrvanth", MB_OK | MB_ICONSTOP);
    return 1;
  }
}

// RestartOrvanth: keeps the Orvanth studio program running and restarts it once
// a day at the time the user sets.
#include <windows.h>
#include <objbase.h>

#include "Unit1.h"
#include "dumps/dump_names.h"
#include "dumps/win32/own_crash.h"
#include "platform/failure.h"
#include "platform/win32/application.h"
#include "platform/win32/clock.h"
#include "platform/win32/locale.h"
#include "platform/win32/session_lock.h"
#include "platform/win32/text.h"
#include "settings/settings_path.h"
#include "tell/cause.h"
#include "tell/win32/event_log.h"
#include "tell/win32/log_file.h"
#include "watchdog.h"

namespace {

// One watchdog per user session: every copy watches the same window class, so
// two would fight. The name lives in the session's own namespace, so another
// user's session has a watchdog of its own.
constexpr wchar_t kSessionMutex[] = L"Local\\RestartOrvanth.Watchdog";

// The log while the watchdog runs, for the line of its own crash.
orvanth::LogFile* crash_log = nullptr;

// The watchdog's own crash, told in its log and, as event 3004, in the
// Windows event log: straight through the system's calls, since whatever
// crashed may have been in the middle of the program's own chain.
void TellOwnCrash(const std::string& line) {
  using namespace orvanth;
  if (crash_log) crash_log->Write(line);
  if (const HANDLE source = ::RegisterEventSourceW(nullptr, win32::kEventSource)) {
    const std::wstring text = win32::Widen(line);
    const wchar_t* strings[] = {text.c_str()};
    ::ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, kEventWatchdogCrashed, nullptr, 1, 0, strings, nullptr);
    ::DeregisterEventSource(source);
  }
}

// Brings the running copy's window to the front, restored if minimised. The
// running copy does it itself, allowed by this one, which the system lets set
// the foreground as the program the user just started. A copy running elevated
// lets the message through its window's filter.
void ActivateRunningCopy() {
  const HWND window = ::FindWindowW(orvanth::kMainWindowClass, orvanth::kMainWindowCaption);
  if (!window) return;  // still starting: it comes to the front by itself
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  ::AllowSetForegroundWindow(pid);
  ::PostMessageW(window, ::RegisterWindowMessageW(orvanth::kActivateMessage), 0, 0);
}

// The program itself, once this copy is the session's watchdog.
int RunWatchdog(const orvanth::win32::SessionLock& lock, bool after_crash) {
  using namespace orvanth;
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

  // The activity log beside the settings file; failures the watchdog goes on
  // after are written there too.
  LocalClock clock;
  const std::wstring log_path = win32::Widen(LogPathFor(win32::Narrow(win32::ModulePath())));
  LogFile log(log_path, clock);
  SetFailureSink([&log](const std::string& text) { log.Write(text); });
  if (lock.decision == win32::StartDecision::kRunWithoutLock) {
    log.Write("Running without the one-copy-per-session check: " + win32::ErrorText(lock.error));
  }
  crash_log = &log;
  struct CrashLogScope {
    ~CrashLogScope() { crash_log = nullptr; }
  } crash_log_scope;
  if (after_crash) log.Write("RestartOrvanth started again after its crash");
  // After a restart for Windows' updates, Windows starts the watchdog again at
  // sign-in (the Run value may start it too: the session's mutex keeps one copy).
  win32::AskForRestartAfterUpdates();
  try {
    win32::TApplication application;
    application.OnErrorShown = [&log](const std::string& text) { log.Write("Error box: " + text); };
    // The time texts follow the locale: read now, and again when the user changes it.
    win32::CurrentTimeFormat();
    application.OnSettingsChange = [] { win32::ReloadTimeFormatFromUserDefault(); };

    // The program's parts: the log's chain to the event log and the
    // notifications, then, on the window, the studio and its keeper.
    Watchdog watchdog(application, log);
    TForm1 form(application, watchdog);
    Form1 = &form;
    form.Create();
    const int code = application.Run(form);
    watchdog.Close(code);
    // The target is left running; the timer stops with the window.
    Form1 = nullptr;
    SetFailureSink(nullptr);
    return code;
  } catch (const std::exception& e) {
    // Only a window the program cannot go without gets here: the system refused it.
    Form1 = nullptr;
    log.Write(std::string("Could not start: ") + e.what());
    SetFailureSink(nullptr);
    ::MessageBoxW(nullptr, win32::Widen(e.what()).c_str(), L"RestartOrvanth", MB_OK | MB_ICONSTOP);
    return 1;
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace orvanth;
  // A crash of any thread, or std::terminate, ends the program with its line, its
  // dump beside the log and a new copy of the program, never with a box.
  const std::string log_path = LogPathFor(win32::Narrow(win32::ModulePath()));
  win32::HandleOwnCrashes(win32::Widen(DumpsFolderFor(log_path)), TellOwnCrash);
  // A copy started by a crashed one waits for that one to end, which still
  // holds the session's mutex.
  const bool after_crash = win32::WaitForCrashedCopy();
  // A second start reads and writes nothing: no settings, no log line.
  return win32::RunOncePerSession(win32::SystemMutexCalls(), kSessionMutex, ActivateRunningCopy,
                                  [after_crash](const win32::SessionLock& lock) { return RunWatchdog(lock, after_crash); });
}

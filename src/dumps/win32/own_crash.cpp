#include "dumps/win32/own_crash.h"

#include <exception>
#include <optional>

#include "dumps/dump_names.h"
#include "dumps/win32/minidump.h"
#include "platform/path.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

std::wstring g_dumps_folder;
CrashTell g_tell = nullptr;
ULONGLONG g_started_ms = 0;
LONG g_crashing = 0;
// Set as a crash begins; the guard below ends the process should its handling
// never end (a lock that the crashed thread held, the heap's or the loader's).
HANDLE g_crash_began = nullptr;
// Set once the new copy was started, or once it is not to be.
HANDLE g_start_again_done = nullptr;
LONG g_start_again_tried = 0;
UINT g_crash_code = 0;
// This exe and the command line that starts it again after a crash, made at
// the start: a crash is no time to ask for memory.
std::wstring g_exe;
std::wstring g_start_again_command;
// What the handling may take up to the new copy's start before the guard
// starts it itself: the dump's own limit, and some.
constexpr DWORD kCrashHandlingMs = kStudioDumpMs + 15000;
// From the new copy's start to this process's end at the latest: well within
// the time the new copy waits for it (kCrashedCopyWaitMs), so that the new copy
// always finds the session's place free.
constexpr DWORD kEndAfterStartAgainMs = 5000;
static_assert(kEndAfterStartAgainMs < kCrashedCopyWaitMs);
// The exit code of an end by std::terminate: abort()'s, as before.
constexpr UINT kTerminateExitCode = 3;

// The module that holds `address` ("RestartOrvanth.exe") and its base; empty
// for an address in none.
std::string ModuleAt(const void* address, std::uint64_t& base) {
  HMODULE module = nullptr;
  if (!address || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                         static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  base = reinterpret_cast<std::uint64_t>(module);
  return FileNamePart(Narrow(std::wstring_view(path, n)));
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  std::string line;
  try {
    std::uint64_t base = 0;
    const std::string module = ModuleAt(record.ExceptionAddress, base);
    line = CrashLine(record.ExceptionCode, module, reinterpret_cast<std::uint64_t>(record.ExceptionAddress), base);
  } catch (...) {
    // No memory for the words: ended all the same.
  }
  EndAsCrashed(line, exception);
}

void OnTerminate() {
  std::string line;
  try {
    std::string what = "no exception";
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
        what = "not a std::exception";
      }
    }
    line = TerminateLine(what);
  } catch (...) {
    // No memory for the words: ended all the same.
  }
  EndAsCrashed(line, nullptr);
}

// Starts this exe again with the crashed process's id, once: the new copy
// waits for this one to end before it takes the session's place. Its id, or 0
// with the system's error in `error` (0 when it was started already).
DWORD StartAgain(DWORD& error) {
  error = 0;
  if (::InterlockedExchange(&g_start_again_tried, 1) != 0) return 0;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(g_exe.c_str(), g_start_again_command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    error = ::GetLastError();
    return 0;
  }
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return started.dwProcessId;
}

// A thread made at the start, ahead of any crash, that waits for one: a crash
// is no time to make a thread. Should the handling hang before the new copy's
// start (a lock that the crashed thread held, the heap's or the loader's), the
// guard starts it; then it ends the process before the new copy stops waiting.
DWORD WINAPI GuardCrashHandling(void*) {
  ::WaitForSingleObject(g_crash_began, INFINITE);
  if (::WaitForSingleObject(g_start_again_done, kCrashHandlingMs) != WAIT_OBJECT_0 &&
      RelaunchAfterCrash(::GetTickCount64() - g_started_ms)) {
    DWORD error = 0;
    StartAgain(error);
  }
  ::Sleep(kEndAfterStartAgainMs);
  ::TerminateProcess(::GetCurrentProcess(), g_crash_code);
  return 0;
}

}  // namespace

void HandleOwnCrashes(const std::wstring& dumps_folder, CrashTell tell) {
  g_dumps_folder = dumps_folder;
  g_tell = tell;
  g_started_ms = ::GetTickCount64();
  g_exe = ModulePath();
  g_start_again_command = L"\"" + g_exe + L"\" " + Widen(RelaunchArguments(::GetCurrentProcessId()));
  LoadDumpLibrary();
  g_crash_began = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_start_again_done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_crash_began && g_start_again_done) {
    if (const HANDLE guard = ::CreateThread(nullptr, 64 * 1024, GuardCrashHandling, nullptr,
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)) {
      ::CloseHandle(guard);
    }
  }
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
}

// The crash's line told, its dump written and the new copy started.
void TellAndStartAgain(const std::string& line, EXCEPTION_POINTERS* exception);

void EndAsCrashed(const std::string& line, EXCEPTION_POINTERS* exception) {
  // A crash while the crash is handled ends the process at once.
  if (::InterlockedExchange(&g_crashing, 1) != 0) ::TerminateProcess(::GetCurrentProcess(), kTerminateExitCode);
  const UINT code = exception ? exception->ExceptionRecord->ExceptionCode : kTerminateExitCode;
  g_crash_code = code;
  if (g_crash_began) ::SetEvent(g_crash_began);
  try {
    TellAndStartAgain(line, exception);
  } catch (...) {
    // No memory left for the words: the process ends all the same, and the
    // guard starts the new copy.
  }
  ::TerminateProcess(::GetCurrentProcess(), code);
  for (;;) ::Sleep(INFINITE);  // TerminateProcess on the process itself does not return
}

void TellAndStartAgain(const std::string& line, EXCEPTION_POINTERS* exception) {
  std::string told = line;
  if (!g_dumps_folder.empty()) {
    // Written by a thread of its own, so that the dump shows the crashed thread
    // as it stood; the exception's record tells the debugger where.
    DumpJob job;
    job.pid = ::GetCurrentProcessId();
    job.own = ::GetCurrentProcess();
    job.folder = g_dumps_folder;
    job.word = kOwnCrashWord;
    job.at = LocalStamp();
    job.exception = exception;
    job.exception_thread = ::GetCurrentThreadId();
    job.program = "RestartOrvanth";
    const DumpWritten dump = WriteDumpOffThread(SystemDumpCalls(), job, kStudioDumpMs, false);
    told += dump.file.empty() ? "; no dump: " + dump.failure : "; dump " + dump.file;
  }
  if (RelaunchAfterCrash(::GetTickCount64() - g_started_ms)) {
    DWORD error = 0;
    const DWORD pid = StartAgain(error);
    if (g_start_again_done) ::SetEvent(g_start_again_done);
    told += pid ? "; started again as process " + std::to_string(pid) : "; could not start again: " + ErrorText(error);
  } else {
    if (g_start_again_done) ::SetEvent(g_start_again_done);
    told += "; not started again: it crashed within " + std::to_string(kRelaunchAfterMs / 1000) + " s of its start";
  }
  if (g_tell) g_tell(told);
}

bool WaitForCrashedCopy() {
  const std::optional<unsigned long> crashed = CrashedPidOf(Narrow(::GetCommandLineW()));
  if (!crashed) return false;
  if (const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, *crashed)) {
    ::WaitForSingleObject(process, kCrashedCopyWaitMs);
    ::CloseHandle(process);
  }
  return true;
}

void AskForRestartAfterUpdates() {
  using RegisterApplicationRestartFn = HRESULT(WINAPI*)(PCWSTR, DWORD);
  const auto register_restart = reinterpret_cast<RegisterApplicationRestartFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "RegisterApplicationRestart")));
  // No arguments: the copy Windows starts is an ordinary start. A crash and a
  // hang are not Windows' to restart: the crash handler starts the program itself.
  constexpr DWORD kNotAfterCrashOrHang = 1 | 2;  // RESTART_NO_CRASH | RESTART_NO_HANG
  if (register_restart) register_restart(nullptr, kNotAfterCrashOrHang);
}

}  // namespace orvanth::win32

#include "watch/win32/studio_watch.h"

#include <map>

#include "platform/win32/clock.h"
#include "platform/win32/text.h"
#include "watch/studio_conditions.h"
#include "watch/target.h"

namespace orvanth {
namespace {

// Answers on their way, by a number that each question carries, with the
// window asked. Only this thread touches it: the system calls the answer
// callbacks on the thread that sent the questions.
struct PendingAnswer {
  StudioWindow window;
  std::function<void(StudioWindow)> answered;
};
std::map<ULONG_PTR, PendingAnswer>& PendingAnswers() {
  static std::map<ULONG_PTR, PendingAnswer> pending;
  return pending;
}
ULONG_PTR g_next_question = 0;

void CALLBACK OnAnswer(HWND, UINT, ULONG_PTR number, LRESULT) {
  auto& pending = PendingAnswers();
  const auto it = pending.find(number);
  if (it == pending.end()) return;  // forgotten
  // The window and process asked, as the question went: asking the system again
  // would cost another round trip to the window's owner.
  PendingAnswer answer = std::move(it->second);
  pending.erase(it);
  answer.answered(answer.window);
}

}  // namespace

StudioWindow FindStudioWindow(StudioWindow known) {
  static const std::wstring class_name = win32::Widen(kTargetWindowClass);
  const HWND window = ::FindWindowW(class_name.c_str(), nullptr);
  if (!window) return {};
  // The system counts the uses of each handle slot, so a window made after this
  // one went does not come back with its handle.
  if (known.pid && known.window == reinterpret_cast<std::uintptr_t>(window)) return known;
  DWORD pid = 0;
  // 0 for a window that went in the meantime.
  ::GetWindowThreadProcessId(window, &pid);
  return {reinterpret_cast<std::uintptr_t>(window), pid};
}

std::uint64_t SteadyMilliseconds() {
  ULONGLONG hundred_ns = 0;
  // Cannot fail with a valid pointer; the tick count, which goes on in sleep, is
  // the fallback all the same.
  if (::QueryUnbiasedInterruptTime(&hundred_ns)) return hundred_ns / 10000;
  return ::GetTickCount64();
}

unsigned long AskWindow(StudioWindow window, std::function<void(StudioWindow)> on_answer) {
  const ULONG_PTR number = ++g_next_question;
  PendingAnswers()[number] = PendingAnswer{window, std::move(on_answer)};
  // Returns at once, also to a window of another process; the answer comes as a
  // callback when that window's thread has handled the message.
  if (!::SendMessageCallbackW(reinterpret_cast<HWND>(window.window), WM_NULL, 0, 0, &OnAnswer, number)) {
    const DWORD error = ::GetLastError();
    PendingAnswers().erase(number);
    return error ? error : ERROR_INVALID_WINDOW_HANDLE;
  }
  return 0;
}

void ForgetQuestions() { PendingAnswers().clear(); }

namespace {

class SystemCalls : public ProcessCalls {
 public:
  HANDLE Open(DWORD access, DWORD pid, DWORD& error) override {
    // Not inheritable: nothing the program starts may get this handle.
    const HANDLE process = ::OpenProcess(access, FALSE, pid);
    error = process ? ERROR_SUCCESS : ::GetLastError();
    return process;
  }
  DWORD WindowProcess(HWND window) override {
    DWORD pid = 0;
    if (!::GetWindowThreadProcessId(window, &pid)) return 0;
    return pid;
  }
  DWORD Terminate(HANDLE process, UINT exit_code) override {
    return ::TerminateProcess(process, exit_code) ? ERROR_SUCCESS : ::GetLastError();
  }
  DWORD CreationTime(HANDLE process, FILETIME& created) override {
    FILETIME exited{}, kernel{}, user{};
    return ::GetProcessTimes(process, &created, &exited, &kernel, &user) ? ERROR_SUCCESS : ::GetLastError();
  }
  DWORD ExitCode(HANDLE process, DWORD& code) override {
    return ::GetExitCodeProcess(process, &code) ? ERROR_SUCCESS : ::GetLastError();
  }
  DWORD MemoryCounters(HANDLE process, PROCESS_MEMORY_COUNTERS_EX& counters) override {
    counters = {};
    counters.cb = sizeof counters;
    // K32GetProcessMemoryInfo in kernel32 (Windows 7 and later), as psapi.h names it.
    return ::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)
               ? ERROR_SUCCESS
               : ::GetLastError();
  }
  DWORD HasEnded(HANDLE process, bool& ended) override {
    switch (::WaitForSingleObject(process, 0)) {
      case WAIT_OBJECT_0:
        ended = true;
        return ERROR_SUCCESS;
      case WAIT_TIMEOUT:
        ended = false;
        return ERROR_SUCCESS;
      default:
        return ::GetLastError();
    }
  }
  HANDLE WaitForEnd(HANDLE process, WAITORTIMERCALLBACK ended, void* context, DWORD& error) override {
    HANDLE wait = nullptr;
    if (!::RegisterWaitForSingleObject(&wait, process, ended, context, INFINITE, WT_EXECUTEONLYONCE)) {
      error = ::GetLastError();
      return nullptr;
    }
    error = ERROR_SUCCESS;
    return wait;
  }
  void StopWaiting(HANDLE wait) override {
    // INVALID_HANDLE_VALUE: returns once a callback that is running has ended, so
    // the wait's data can go. A failure leaves nothing registered to wait for.
    ::UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
  }
  void Close(HANDLE handle) override {
    // Fails only for a handle that is not open, which the owner never passes.
    ::CloseHandle(handle);
  }
};

// Everything asked of the studio's process: waited on, ended, asked its times,
// exit code and memory (the least right to ask there is, Windows Vista and
// later; GetProcessMemoryInfo needed PROCESS_VM_READ besides only on Windows XP
// and Server 2003).
constexpr DWORD kEveryRight = SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION;
// What Windows still grants on a studio of this user that runs as administrator
// while the watchdog does not: the integrity check refuses the right to end it.
constexpr DWORD kWaitAndAsk = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

}  // namespace

ProcessCalls& SystemProcessCalls() {
  static SystemCalls calls;
  return calls;
}

// The pool thread gets only the window and the message to post and the id, which
// outlive the wait: stopping it waits for a callback that is running.
struct StudioProcess::Wait {
  HWND window;
  UINT message;
  unsigned long pid;
  HANDLE registered = nullptr;

  static void CALLBACK Ended(void* self, BOOLEAN) {
    const auto* wait = static_cast<const Wait*>(self);
    // A window that is gone takes no message; the next tick notices the end anyway.
    ::PostMessageW(wait->window, wait->message, wait->pid, 0);
  }
};

StudioProcess::StudioProcess(ProcessCalls& calls, HWND window, UINT message)
    : calls_(calls), window_(window), message_(message) {}

StudioProcess::~StudioProcess() { Close(); }

FollowResult StudioProcess::Follow(StudioWindow seen) {
  // No window, or one that went between the search and the question for its
  // process: nothing to follow.
  if (seen.pid == 0) {
    Close();
    return FollowResult::kNone;
  }
  // Held already, so the id is still this process's; or refused already (another
  // user's, say), and not asked again at every tick.
  if (seen.pid == pid_) return FollowResult::kUnchanged;
  Close();
  DWORD error = ERROR_SUCCESS;
  HANDLE process = calls_.Open(kEveryRight, seen.pid, error);
  bool limited = false;
  if (!process && error == ERROR_ACCESS_DENIED) {
    // Still waited on and asked; ending it fails with the system's reason.
    process = calls_.Open(kWaitAndAsk, seen.pid, error);
    limited = process != nullptr;
  }
  if (!process) {
    pid_ = seen.pid;
    open_error_ = error;
    return FollowResult::kRefused;
  }
  // The id was the window's when the window was found. Had the process ended
  // since, and another taken its id, the window would be gone: the handle is then
  // on a stranger and goes at once.
  if (calls_.WindowProcess(reinterpret_cast<HWND>(seen.window)) != seen.pid) {
    calls_.Close(process);
    open_error_ = ERROR_INVALID_WINDOW_HANDLE;
    return FollowResult::kWindowGone;
  }
  Hold(process, seen.pid);
  may_end_ = !limited;
  return limited ? FollowResult::kLimited : FollowResult::kOpened;
}

void StudioProcess::Adopt(HANDLE process, unsigned long pid) {
  Close();
  if (!process) return;
  if (pid == 0) {
    // A handle whose id the system would not tell cannot be matched to a window.
    calls_.Close(process);
    return;
  }
  Hold(process, pid);
  // The shell's handle on the process it started carries every right.
  may_end_ = true;
}

void StudioProcess::Hold(HANDLE process, unsigned long pid) {
  pid_ = pid;
  handle_ = process;
  open_error_ = ERROR_SUCCESS;
  if (window_) {
    auto wait = std::make_unique<Wait>(Wait{window_, message_, pid_});
    DWORD wait_error = ERROR_SUCCESS;
    wait->registered = calls_.WaitForEnd(handle_, &Wait::Ended, wait.get(), wait_error);
    // Not waited on: the next tick notices the end.
    if (wait->registered) wait_ = std::move(wait);
  }
}

void StudioProcess::Close() {
  // The wait first: the system's wait on a handle closed under it is undefined.
  if (wait_) {
    calls_.StopWaiting(wait_->registered);
    wait_.reset();
  }
  if (handle_) {
    calls_.Close(handle_);
    handle_ = nullptr;
  }
  may_end_ = false;
  pid_ = 0;
  open_error_ = ERROR_INVALID_WINDOW_HANDLE;
}

std::string StudioProcess::Failure() const { return handle_ ? std::string() : win32::ErrorText(open_error_); }

std::string StudioProcess::End() {
  if (!handle_) return Failure();
  const DWORD error = calls_.Terminate(handle_, 0);
  if (error == ERROR_SUCCESS) return {};
  // A process that has ended by itself refuses to be ended with access denied,
  // as a handle without the right does: asked through the handle, which can
  // always be waited on, it is ended all the same.
  bool ended = false;
  if (error == ERROR_ACCESS_DENIED && calls_.HasEnded(handle_, ended) == ERROR_SUCCESS && ended) return {};
  return win32::ErrorText(error);
}

std::optional<double> StudioProcess::StartUnixSeconds() const {
  if (!handle_) return std::nullopt;
  FILETIME created{};
  if (calls_.CreationTime(handle_, created) != ERROR_SUCCESS) return std::nullopt;
  return win32::UnixSeconds(created);
}

ProcessStart StudioProcess::StartTime() const {
  // A studio of this user running as administrator tells its times too; another
  // user's is usually refused at the open, and the box then says why.
  if (!handle_) return {std::nullopt, Failure()};
  FILETIME created{};
  if (const DWORD error = calls_.CreationTime(handle_, created)) return {std::nullopt, win32::ErrorText(error)};
  // The start in UTC, then on the local wall clock by the current time zone's
  // rules (summer time or not on that date), as the log's lines were written.
  SYSTEMTIME utc{}, local{};
  if (!::FileTimeToSystemTime(&created, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return {std::nullopt, win32::ErrorText(::GetLastError())};
  }
  return {EncodeDate(local.wYear, local.wMonth, local.wDay) +
              EncodeTimeOfDay(local.wHour, local.wMinute, local.wSecond, local.wMilliseconds),
          {}};
}

ProcessMemory StudioProcess::Memory() const {
  if (!handle_) return {std::nullopt, Failure()};
  PROCESS_MEMORY_COUNTERS_EX counters{};
  if (const DWORD error = calls_.MemoryCounters(handle_, counters)) return {std::nullopt, win32::ErrorText(error)};
  return {CommitBytes(counters.cb >= sizeof counters, counters.PrivateUsage, counters.PagefileUsage), {}};
}

ProcessExit StudioProcess::ExitCode() const {
  if (!handle_) return {false, 0, Failure()};
  DWORD code = 0;
  if (const DWORD error = calls_.ExitCode(handle_, code)) return {false, 0, win32::ErrorText(error)};
  if (code != STILL_ACTIVE) return {true, code, {}};
  // STILL_ACTIVE is also an exit code a process may end with: whether the
  // process has ended tells the two apart.
  bool ended = false;
  if (const DWORD error = calls_.HasEnded(handle_, ended)) return {false, 0, win32::ErrorText(error)};
  return {ended, ended ? code : 0, {}};
}

}  // namespace orvanth

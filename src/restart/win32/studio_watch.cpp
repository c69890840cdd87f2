#include "restart/win32/studio_watch.h"

#include <map>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "restart/target.h"

namespace orvanth {
namespace {

// Answers on their way, by a number that each question carries. Only this
// thread touches it: the system calls the answer callbacks on the thread that
// sent the questions.
std::map<ULONG_PTR, std::function<void(StudioWindow)>>& PendingAnswers() {
  static std::map<ULONG_PTR, std::function<void(StudioWindow)>> pending;
  return pending;
}
ULONG_PTR g_next_question = 0;

void CALLBACK OnAnswer(HWND window, UINT, ULONG_PTR number, LRESULT) {
  auto& pending = PendingAnswers();
  const auto it = pending.find(number);
  if (it == pending.end()) return;  // forgotten
  auto answer = std::move(it->second);
  pending.erase(it);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  answer(StudioWindow{reinterpret_cast<std::uintptr_t>(window), pid});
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
  PendingAnswers()[number] = std::move(on_answer);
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

std::string EndProcess(unsigned long pid) {
  // Terminate-only and not inheritable: nothing the program starts may get this handle.
  const win32::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (!process) return win32::ErrorText(::GetLastError());
  if (!::TerminateProcess(process.get(), 0)) return win32::ErrorText(::GetLastError());
  return {};
}

ProcessStart ProcessStartTime(unsigned long pid) {
  // The least right there is (Windows Vista and later): a studio of this user
  // running as administrator tells its times too; another user's usually
  // refuses, and the box then says why.
  const win32::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {std::nullopt, win32::ErrorText(::GetLastError())};
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
    return {std::nullopt, win32::ErrorText(::GetLastError())};
  }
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

// The process and the registered wait on it. The pool thread gets only the
// window and the message to post, which outlive the wait: unregistering waits
// for a callback that is running.
struct ProcessEndWatch::Wait {
  HWND window;
  UINT message;
  unsigned long pid;
  win32::UniqueHandle process;
  HANDLE registered = nullptr;

  static void CALLBACK Ended(void* self, BOOLEAN) {
    const auto* wait = static_cast<const Wait*>(self);
    // A window that is gone takes no message; the next tick notices the end anyway.
    ::PostMessageW(wait->window, wait->message, wait->pid, 0);
  }
};

ProcessEndWatch::ProcessEndWatch(HWND window, UINT message) : window_(window), message_(message) {}
ProcessEndWatch::~ProcessEndWatch() { Stop(); }

void ProcessEndWatch::Watch(unsigned long pid) {
  // Watched already, or refused already: a process that cannot be opened (another
  // user's, say) is not asked again at every tick.
  if (pid == pid_) return;
  Stop();
  pid_ = pid;
  if (pid == 0) return;
  auto wait = std::make_unique<Wait>();
  wait->window = window_;
  wait->message = message_;
  wait->pid = pid;
  // SYNCHRONIZE only: enough to wait on, and nothing more is asked of the studio.
  wait->process = win32::UniqueHandle(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (!wait->process) return;
  if (!::RegisterWaitForSingleObject(&wait->registered, wait->process.get(), &Wait::Ended, wait.get(), INFINITE,
                                     WT_EXECUTEONLYONCE)) {
    return;  // not watched: the next tick notices the end
  }
  wait_ = std::move(wait);
}

void ProcessEndWatch::Stop() {
  if (wait_) {
    // INVALID_HANDLE_VALUE: returns once a callback that is running has ended, so
    // the wait's data can go. A failure leaves nothing registered to wait for.
    ::UnregisterWaitEx(wait_->registered, INVALID_HANDLE_VALUE);
    wait_.reset();
  }
  pid_ = 0;
}

}  // namespace orvanth

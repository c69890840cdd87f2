// What the watchdog watches beyond the studio's window being there: whether the
// window still answers, and the studio's process, held by one handle: its end,
// its start time, its exit code and its memory, and ending it.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/moment.h"
#include "watch/hung_watch.h"

namespace orvanth {

// The top-level window of the studio's class that the system finds first, and
// its process; a zero window when there is none. A ghost window that the system
// shows in place of a hung one has a class of its own and is never found: the
// studio's own window is the one returned. The process of a window that was
// `known` already is taken from there rather than asked again, since the watchdog
// asks every second.
StudioWindow FindStudioWindow(StudioWindow known = {});

// Milliseconds on a steady count that stands still while the PC sleeps or
// hibernates, so that a night asleep is no silence of the studio's.
std::uint64_t SteadyMilliseconds();

// Sends `window` a message that does nothing (WM_NULL) without waiting for it.
// When the window's thread has handled it, `on_answer(window)` runs on this
// thread, the next time it reads its messages. 0 when it was sent, else the system's reason
// (for one, a window that is gone). A window of a program running with higher
// rights may refuse the message, or take it and never answer: such a window never
// counts as hung, since only a window that answered once can be.
unsigned long AskWindow(StudioWindow window, std::function<void(StudioWindow)> on_answer);
// Drops every answer still on its way: their callbacks will not run.
void ForgetQuestions();

// The process calls that the watchdog makes on the studio's process, one per
// step, behind an interface: the program uses the system's, and a test puts a
// fake in their place that answers as Windows documents where Wine answers
// otherwise (Wine grants every right on every process, Windows refuses the right
// to end a studio that runs as administrator while the watchdog does not).
class ProcessCalls {
 public:
  virtual ~ProcessCalls() = default;
  // OpenProcess(access, FALSE, pid): the handle, not inheritable; or null with
  // the system's reason in `error`.
  virtual HANDLE Open(DWORD access, DWORD pid, DWORD& error) = 0;
  // GetWindowThreadProcessId: the process that shows `window`; 0 when the window is gone.
  virtual DWORD WindowProcess(HWND window) = 0;
  // TerminateProcess(process, exit_code): ERROR_SUCCESS, or the system's reason.
  virtual DWORD Terminate(HANDLE process, UINT exit_code) = 0;
  // The creation time from GetProcessTimes: ERROR_SUCCESS, or the system's reason.
  virtual DWORD CreationTime(HANDLE process, FILETIME& created) = 0;
  // GetExitCodeProcess: ERROR_SUCCESS, or the system's reason.
  virtual DWORD ExitCode(HANDLE process, DWORD& code) = 0;
  // GetProcessMemoryInfo into the extended structure, its cb set to its size:
  // ERROR_SUCCESS with `counters` as the system filled them (a cb that comes
  // back short: only the basic structure), or the system's reason.
  virtual DWORD MemoryCounters(HANDLE process, PROCESS_MEMORY_COUNTERS_EX& counters) = 0;
  // WaitForSingleObject(process, 0): ERROR_SUCCESS with `ended` set, or the system's reason.
  virtual DWORD HasEnded(HANDLE process, bool& ended) = 0;
  // RegisterWaitForSingleObject(process, once, no time-out): `ended(context,
  // FALSE)` runs on a thread of the system's pool when the process ends. The
  // wait's handle, or null with the system's reason in `error`.
  virtual HANDLE WaitForEnd(HANDLE process, WAITORTIMERCALLBACK ended, void* context, DWORD& error) = 0;
  // UnregisterWaitEx(wait, INVALID_HANDLE_VALUE): returns once a callback that
  // is running has ended.
  virtual void StopWaiting(HANDLE wait) = 0;
  // CloseHandle.
  virtual void Close(HANDLE handle) = 0;
};

// The system's process calls.
ProcessCalls& SystemProcessCalls();

// When a process started, by the local wall clock; or the system's reason why
// it would not tell (the process could not be opened, or its owner lets no one ask).
struct ProcessStart {
  std::optional<Moment> at;
  std::string failure;
};

// A process's commit charge (private bytes); or the system's reason why it
// would not tell.
struct ProcessMemory {
  std::optional<std::uint64_t> bytes;
  std::string failure;
};

// Whether a process has ended and with which code; or the system's reason why
// that could not be told.
struct ProcessExit {
  bool ended = false;
  unsigned long code = 0;  // with `ended`
  std::string failure;
};

// What following the studio's window did at one tick.
enum class FollowResult {
  kUnchanged,  // the process followed already, or refused already: no system call made
  kNone,       // no window: no process followed
  kOpened,     // opened with every right asked: it can be waited on, asked, read and ended
  kLimited,    // the right to end it refused (a studio running as administrator
               // while the watchdog does not): opened to wait on and ask only
  kRefused,    // refused: not tried again while this process shows the window
  kWindowGone, // the window was gone or another's once the process was open: the
               // handle closed, as if never opened, and tried again next time
};

// The studio window's process, held by one handle from the tick that first
// sees the window with it to the tick that sees another process (or none), to
// its end, or to the end of the program. Every question about the studio's
// process goes through that handle: the wait for its end, ending it, its start
// time, its exit code. A process id can be taken by another program once the
// process has ended and its last handle is closed; while this handle is open the
// id stays the studio's, so the id of the window found at each tick can be
// compared with it at no cost.
class StudioProcess {
 public:
  // The wait posts `message` to `window` when the process ends (wParam: its id);
  // with a null `window` the process is not waited on.
  StudioProcess(ProcessCalls& calls, HWND window, UINT message);
  ~StudioProcess();
  StudioProcess(const StudioProcess&) = delete;
  StudioProcess& operator=(const StudioProcess&) = delete;

  // Follows the process of `seen`, the studio's window found at this tick. The
  // process followed already, or refused already, takes no system call. Another
  // process: the one followed before is let go (its wait stopped, its handle
  // closed), the new one opened with SYNCHRONIZE | PROCESS_TERMINATE |
  // PROCESS_QUERY_LIMITED_INFORMATION, or, when that is refused with access
  // denied, with SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION; then the
  // window is asked again for its process, so that a handle on a process that
  // took a gone window's id is closed at once; then its end is waited for.
  FollowResult Follow(StudioWindow seen);
  // Holds `process` (process `pid`), which the launch just started, from now
  // on, and waits for its end: the handle is the caller's no more. The process
  // followed before is let go.
  void Adopt(HANDLE process, unsigned long pid);
  // Lets the process go: its wait stopped, its handle closed. After its end was
  // handled, or when the studio's window is gone.
  void Close();

  // The process followed, with or without a handle; 0 when none is.
  unsigned long Pid() const { return pid_; }
  // The process whose end is waited for; 0 when none is.
  unsigned long Watched() const { return wait_ ? pid_ : 0; }
  // Whether the handle held may end the process (opened with every right).
  bool MayEnd() const { return handle_ && may_end_; }
  // Why there is no handle: the system's reason for the refused open.
  std::string Failure() const;

  // Ends the process at once with exit code 0: "" when it was ended, else the
  // system's reason (access denied for a handle without the right to end).
  std::string End();
  ProcessStart StartTime() const;
  // The start in seconds since 1970 (UTC), for the metrics; none when the
  // system would not tell.
  std::optional<double> StartUnixSeconds() const;
  // The exit code once the process has ended. A process still running reads
  // STILL_ACTIVE, which a process may also end with: the handle then tells.
  ProcessExit ExitCode() const;
  // The commit charge (CommitBytes of GetProcessMemoryInfo's counters), through
  // either handle: the call needs only the right to ask (Windows 7 and later).
  ProcessMemory Memory() const;

 private:
  struct Wait;
  // Holds the open `process` as the one followed, and waits for its end.
  void Hold(HANDLE process, unsigned long pid);
  ProcessCalls& calls_;
  HWND window_;
  UINT message_;
  unsigned long pid_ = 0;
  HANDLE handle_ = nullptr;
  bool may_end_ = false;
  DWORD open_error_ = 0;
  std::unique_ptr<Wait> wait_;
};

}  // namespace orvanth

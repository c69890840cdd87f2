// What the watchdog watches beyond the studio's window being there: whether the
// window still answers, and the moment its process ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "restart/hung_watch.h"
#include "restart/moment.h"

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
// When the window's thread has handled it, `on_answer` runs on this thread, the
// next time it reads its messages. 0 when it was sent, else the system's reason
// (for one, a window that is gone). A window of a program running with higher
// rights may refuse the message, or take it and never answer: such a window never
// counts as hung, since only a window that answered once can be.
unsigned long AskWindow(StudioWindow window, std::function<void(StudioWindow)> on_answer);
// Drops every answer still on its way: their callbacks will not run.
void ForgetQuestions();

// Ends process `pid` at once with exit code 0; the system's reason when it could not.
std::string EndProcess(unsigned long pid);

// When a process started, by the local wall clock; or the system's reason why
// it would not tell (the process is gone, or its owner lets no one ask).
struct ProcessStart {
  std::optional<Moment> at;
  std::string failure;
};
ProcessStart ProcessStartTime(unsigned long pid);

// Waits, on a thread of the system's pool, for the studio's process to end and
// then posts `message` (wParam: the process id) to `window`. One process at a time.
class ProcessEndWatch {
 public:
  ProcessEndWatch(HWND window, UINT message);
  ~ProcessEndWatch();
  ProcessEndWatch(const ProcessEndWatch&) = delete;
  ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

  // Watches `pid`, dropping any process watched before; nothing when it is the
  // one given last. A process that cannot be opened is not watched (nor tried
  // again until another takes its place): its end is then noticed by the next
  // tick, as it would be without this.
  void Watch(unsigned long pid);
  void Stop();
  // The process whose end is waited for; 0 when none is.
  unsigned long Watched() const { return wait_ ? pid_ : 0; }

 private:
  struct Wait;
  HWND window_;
  UINT message_;
  unsigned long pid_ = 0;
  std::unique_ptr<Wait> wait_;
};

}  // namespace orvanth

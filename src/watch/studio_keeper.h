// The keeper of the studio: everything that watches the studio program, below
// the window that hosts it. It finds the studio's window once a tick, holds
// its process by one handle, runs the conditions of watch/studio_conditions
// in their order, launches and ends the studio, holds back while the Windows
// session ends, knows why the next restart comes, and tells the journal what
// it did. The window's handlers (Timer1Timer, CloseOrvanth, StartOrvanth,
// Button1Click) hand over to it; its decisions are portable, and the system's
// part comes through StudioSystem (watch/win32/studio_system in the program,
// a fake in the tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/moment.h"
#include "tell/activity_log.h"
#include "watch/crash_loop.h"
#include "watch/launch_hold.h"
#include "watch/session_end.h"
#include "watch/studio_conditions.h"
#include "watch/studio_work_rule.h"

namespace orvanth {

class InstallerWait;

// What the shell's launch of the studio gave.
enum class LaunchResult { kLaunched, kNoFile, kRefused };
struct LaunchOutcome {
  LaunchResult result = LaunchResult::kNoFile;
  std::string failure;  // the shell's reason, with kRefused
  // The process the shell started, followed from now on; 0 when the shell gave
  // none (a document opened by a program already running, say).
  unsigned long pid = 0;
};

// The followed process's exit code, as the system tells it.
enum class ExitState {
  kRunning,  // it still runs
  kEnded,    // it ended with `code`
  kUnknown,  // no process is held, or the system would not tell
};
struct ExitReading {
  ExitState state = ExitState::kUnknown;
  std::uint32_t code = 0;
};

// What a dump of the studio's process came to: the file's name in the dumps'
// folder, or the system's reason why none was written.
struct DumpOutcome {
  std::string file;
  std::string failure;
};

// What the keeper needs of the system, one call per step.
class StudioSystem : public WindowQuestions, public MemoryQuestions, public BoxQuestions, public InstallerQuestions {
 public:
  // The studio's window that the system finds first, with its process; the
  // process of a window that was `known` already is taken from there.
  virtual StudioWindow FindWindow(StudioWindow known) = 0;
  // Holds the process of `seen` by one handle from now on (none for a zero
  // window), and waits for its end. The system's reason when its open is
  // refused for the first time; nullopt otherwise, a refusal told already too.
  virtual std::optional<std::string> Follow(StudioWindow seen) = 0;
  // The process whose end is waited for; 0 when none is.
  virtual unsigned long Watched() = 0;
  // The process followed, with or without a handle; 0 when none is.
  virtual unsigned long Followed() = 0;
  // Lets the followed process go: its wait stopped, its handle closed.
  virtual void Release() = 0;
  // Ends the followed process at once, with exit code 0: "" when ended, else
  // the system's reason.
  virtual std::string End() = 0;
  // The followed process's exit code, through its handle.
  virtual ExitReading ExitCode() = 0;
  // Asks the shell to open `path` in its folder, with no box of its own. The
  // process it starts, when it gives one, is held by one handle and waited on
  // from now on, as Follow holds a window's.
  virtual LaunchOutcome Launch(const std::string& path) = 0;
  // Whether Windows says that the session is ending (SM_SHUTTINGDOWN).
  virtual bool ShuttingDown() = 0;
  // Writes a minidump of the followed process, named with the cause's `word`,
  // while the window's thread goes on answering; at most kStudioDumpMs.
  virtual DumpOutcome Dump(std::string_view word) = 0;
};

class StudioKeeper {
 public:
  StudioKeeper(StudioSystem& system, ActivityLog& log, Clock& clock);
  ~StudioKeeper();

  // [Watchdog] as read at start: whether a hung studio is restarted, after how long.
  void SetHungOptions(bool on, unsigned hung_seconds) { hung_.SetOptions(on, hung_seconds); }
  void SetRestartHung(bool on) { hung_.SetOn(on); }
  unsigned HungSeconds() const { return hung_.HungSeconds(); }
  // MaxMemoryMB as read at start: 0 for no limit.
  void SetMaxMemoryMB(unsigned limit_mb) { memory_.SetLimitMB(limit_mb); }
  unsigned MaxMemoryMB() const { return memory_.LimitMB(); }
  // [Watchdog] as read at start: whether a studio stopped by its own box is
  // restarted, after how many minutes; the first set from the menu too.
  void SetBlockedOptions(bool on, unsigned minutes) { blocked_.SetOptions(on, minutes); }
  void SetRestartBlocked(bool on) { blocked_.SetOn(on); }
  unsigned BlockedMinutes() const { return blocked_.Minutes(); }
  // [Watchdog] Dumps as read at start: whether a studio ended by a condition
  // is dumped first.
  void SetDumps(bool on) { dumps_ = on; }
  bool Dumps() const { return dumps_; }

  // The steps of the watchdog's tick, in the order the tick takes them.
  // Before the tick: false while the Windows session ends (the tick does nothing).
  bool MayTick() { return !session_.HoldsBack(); }
  // The daily restart, or the one asked for: ends the studio's process. A
  // process whose end Windows refused once is not tried again.
  void EndForRestart();
  // A tick that is no restart: the conditions of a standing studio, in order;
  // the first that holds has its process ended. A process whose end Windows
  // refused is told once and left to run: no condition is checked on it again.
  void CheckConditions();
  // True when the studio's window is there (found once per tick); the journal
  // hears of it, and its process is held from now on. A window gone lets its
  // process go, told first when it has ended (the end that the wait did not hear).
  bool WindowThere();
  // True while something holds the launch back: the tick then launches nothing
  // and looks again a second later.
  bool LaunchHeld();
  // Launches the studio at `path`, and tells the journal how that went.
  void Launch(const std::string& path);

  // The restart asked for with the button is the next one; a rescheduling puts
  // the daily one back in its place.
  void RestartAsked() { next_cause_ = Cause::kButton; }
  void Rescheduled() { next_cause_ = Cause::kDaily; }

  // The process waited on ended (`pid`): how it ended is told, unless the
  // watchdog ended it; true when the tick is to run at once. A launched process
  // that ended without a crash before its window was seen waits for the
  // 10-second retry (a launcher may have started the studio's real process).
  bool ProcessEnded(unsigned long pid);

  // The Windows session's end (watch/session_end): true from EndCancelled
  // when the tick is to run at once.
  void SessionEndAllowed() { session_.EndAllowed(); }
  bool SessionEndCancelled() { return session_.EndCancelled(); }
  void SessionEnded() { session_.Ended(); }

  // Whether the studio works, as the latest tick decided (watch/studio_work_rule).
  const StudioWork& Work() const { return work_; }
  // Whether the latest tick found the studio's window.
  bool WindowWasThere() const { return known_.window != 0; }
  // The watchdog closes: the studio is not watched any more.
  void Stop();
  // The studio's restarts since the start, by cause.
  const std::array<std::uint64_t, kCauseCount>& Restarts() const { return journal_.Restarts(); }

  // The studio's window now, its process held: for the state box.
  StudioWindow StudioNow();
  // The crash loop while it lasts, for the state box.
  std::optional<LoopState> CrashLoopNow() const { return crash_loop_.State(system_.SteadyMs()); }

 private:
  StudioWindow Find();
  // Follows the process of `seen`; the one followed before, when another, is
  // told ending (TellHowItEnded) before it is let go.
  void Follow(StudioWindow seen);
  // Ends the followed process: "" when ended, else the system's reason. Its
  // end is the watchdog's own, told by whoever ended it, never as a crash.
  std::string End();
  // The followed process's dump, before a condition for `cause` ends it: the
  // file named in the condition's line, or one line for why there is none.
  void DumpBeforeEnd(Cause cause);
  // Tells how the followed process ended, once, when it has ended and the
  // watchdog did not end it. Not while the Windows session ends. `another_window`:
  // a studio window of another process is there (a launcher's studio). False
  // when the launch after it waits for the 10-second retry.
  bool TellHowItEnded(bool another_window = false);
  // The followed process let go (its end handled): told first, then released.
  // False when the launch after it waits for the 10-second retry.
  bool LetGo(bool tell, bool another_window = false);
  // The studio's state after the tick's window test found `seen`.
  void DecideWork(StudioWindow seen);

  StudioSystem& system_;
  ActivityLog& log_;
  Clock& clock_;
  WatchdogJournal journal_;
  CrashLoop crash_loop_;
  SessionEndGate session_;
  HungCondition hung_;
  BlockedCondition blocked_;
  MemoryCondition memory_;
  // The conditions of a standing studio, in the order they are checked.
  std::vector<StandingCondition*> conditions_;
  // The wait for an installer at work on the studio (watch/installer_wait).
  std::unique_ptr<InstallerWait> installer_;
  // What may hold the launch back, in the order they are asked; the one that
  // held it at the latest ask.
  std::vector<LaunchHold*> holds_;
  LaunchHold* held_by_ = nullptr;
  WorkProbe probe_;
  NotWorkingTrouble not_working_;
  StudioWork work_;
  bool stopped_ = false;
  Cause next_cause_ = Cause::kDaily;
  bool dumps_ = false;
  StudioWindow known_;  // the window last found, with its process
  // What this tick's conditions found, for the window test that follows them.
  std::optional<StudioWindow> found_this_tick_;
  unsigned long own_end_pid_ = 0;   // the followed process, when the watchdog ended it
  unsigned long exit_told_pid_ = 0; // the followed process, once its end is told
  unsigned long refused_pid_ = 0;   // the followed process, once Windows refused its end
  bool dumping_ = false;            // while the followed process's dump is written
  // The process the latest launch started, when the shell gave it; whether a
  // tick has seen a window of it; and when it was launched, on the steady count.
  unsigned long launched_pid_ = 0;
  bool launched_window_seen_ = false;
  std::uint64_t launched_ms_ = 0;
  std::string launched_path_;  // the path of the latest launch
};

}  // namespace orvanth

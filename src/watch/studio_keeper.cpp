#include "watch/studio_keeper.h"

#include <utility>

#include "platform/path.h"
#include "tell/studio_exit.h"
#include "watch/installer_wait.h"

namespace orvanth {

StudioKeeper::StudioKeeper(StudioSystem& system, ActivityLog& log, Clock& clock)
    : system_(system),
      log_(log),
      clock_(clock),
      journal_(log, clock),
      crash_loop_(log),
      session_(log, [&system] { return system.ShuttingDown(); }, [&system] { return system.SteadyMs(); }),
      hung_(system, log),
      blocked_(system, log),
      memory_(system),
      installer_(std::make_unique<InstallerWait>(system, log)),
      probe_(system),
      not_working_(log) {
  // The order in which a standing studio's conditions are checked; the first
  // that holds ends it.
  conditions_ = {&hung_, &blocked_, &memory_};
  holds_ = {&crash_loop_, installer_.get()};
}

StudioKeeper::~StudioKeeper() = default;

StudioWindow StudioKeeper::Find() { return known_ = system_.FindWindow(known_); }

void StudioKeeper::Follow(StudioWindow seen) {
  if (seen.pid != system_.Followed()) {
    // Another process, or none: the one followed goes, and its end, when it
    // has come, is told before its handle does.
    TellHowItEnded(seen.pid != 0);
    own_end_pid_ = exit_told_pid_ = refused_pid_ = 0;
  }
  const std::optional<std::string> refused = system_.Follow(seen);
  if (!refused) return;
  // Not asked again while this process shows the window: said once.
  log_.Write("Cannot open the studio's process " + std::to_string(seen.pid) + ": " + *refused +
             " Its end is noticed at the next check, and the watchdog cannot end it.");
}

std::string StudioKeeper::End() {
  const std::string failure = system_.End();
  if (failure.empty()) {
    own_end_pid_ = system_.Followed();
  } else {
    // Windows refuses the end of a studio that runs with higher rights, and
    // would refuse it at every try: it is told once and not tried again while
    // this process runs.
    refused_pid_ = system_.Followed();
  }
  return failure;
}

namespace {

// What an end the watchdog could not make says after the system's reason.
constexpr char kNotTriedAgain[] = " Not tried again while this process runs.";

}  // namespace

bool StudioKeeper::TellHowItEnded(bool another_window) {
  const unsigned long pid = system_.Followed();
  // Windows ends the studio with the session: no end of the studio's own.
  if (pid == 0 || pid == exit_told_pid_ || session_.HoldsBack()) return true;
  const ExitReading exit = system_.ExitCode();
  if (exit.state != ExitState::kEnded) return true;
  exit_told_pid_ = pid;
  installer_->StudioEnded(exit.code);
  if (pid == own_end_pid_) return true;  // told by whatever ended it
  const std::uint64_t now = system_.SteadyMs();
  const bool launched = pid == launched_pid_;
  std::optional<std::uint64_t> after_launch;
  if (launched && now - launched_ms_ < kQuickEndMs) after_launch = now - launched_ms_;
  const ExitTold told = TellExit(pid, exit.code, false, after_launch);
  const bool crashed = told.kind == ExitKind::kCrashed;
  // A launched process that ended without a crash and without a window: a
  // launcher, when a studio window of another process is there (no fault);
  // else the 10-second retry launches the studio again.
  const bool windowless = launched && !launched_window_seen_ && !crashed;
  if (windowless && another_window) return true;
  const StudioEnd end{now, clock_.Now(), exit.code, crashed, windowless};
  // In a crash loop the loop's lines tell it.
  journal_.ProcessExited(crashed, told.line, !crash_loop_.Ended(end));
  return !windowless;
}

bool StudioKeeper::LetGo(bool tell, bool another_window) {
  const bool at_once = tell ? TellHowItEnded(another_window) : true;
  system_.Release();
  own_end_pid_ = exit_told_pid_ = refused_pid_ = 0;
  return at_once;
}

void StudioKeeper::EndForRestart() {
  // Windows is ending the studio itself; should the end be cancelled, the
  // restart waits for tomorrow's time (or the button).
  if (!session_.MayAct()) return;
  Follow(Find());
  // No window, or one that went before its process could be held: then there is
  // no owner to end, and nothing else may be ended in its place.
  const unsigned long pid = system_.Followed();
  const Cause cause = std::exchange(next_cause_, Cause::kDaily);
  crash_loop_.Reset(cause == Cause::kButton ? "after the restart asked for with the button" : "after the daily restart");
  if (pid != 0 && pid == refused_pid_) {
    journal_.Ended(cause, pid, "Windows refused its end before." + std::string(kNotTriedAgain));
    return;
  }
  std::string failure = pid ? End() : std::string();
  if (!failure.empty()) failure += kNotTriedAgain;
  journal_.Ended(cause, pid, failure);
}

void StudioKeeper::CheckConditions() {
  found_this_tick_.reset();
  const StudioSight sight{Find(), system_.SteadyMs()};
  // A process whose end Windows refused runs on unwatched: trying again would
  // tell the same refusal at every tick.
  if (sight.window.pid == 0 || sight.window.pid != refused_pid_) {
    for (StandingCondition* condition : conditions_) {
      if (!condition->Holds(sight)) continue;
      if (!session_.MayAct()) break;
      for (StandingCondition* each : conditions_) each->Forget();
      Follow(sight.window);
      if (dumps_) DumpBeforeEnd(condition->EndsFor());
      std::string failure = End();
      if (failure.empty()) crash_loop_.Reset("after the watchdog ended the studio");
      if (!failure.empty()) failure += kNotTriedAgain;
      condition->TellEnded(journal_, sight, failure);
      return;  // the window test looks again: the window may linger a moment
    }
  }
  found_this_tick_ = sight.window;
}

void StudioKeeper::DumpBeforeEnd(Cause cause) {
  const unsigned long pid = system_.Followed();
  if (pid == 0) return;
  // The window's messages go on while the dump is written; an end of the
  // process heard meanwhile is left to the end that follows the dump.
  dumping_ = true;
  const DumpOutcome dump = system_.Dump(RowOf(cause).event.notify_name);
  dumping_ = false;
  if (!dump.file.empty()) {
    journal_.DumpWritten(dump.file);
  } else {
    log_.Write("No dump of the studio's process " + std::to_string(pid) + ": " + dump.failure);
  }
}

bool StudioKeeper::WindowThere() {
  // This tick's conditions' search, when they ended nothing: the window is not
  // looked for twice in one tick.
  const StudioSight sight{found_this_tick_ ? *found_this_tick_ : Find(), 0};
  found_this_tick_.reset();
  // The journal tells the window after a launch (which process, how soon), and
  // a window whose process it has not seen before (a studio running at the start,
  // or started by other means).
  if (sight.window.pid) journal_.WindowSeen(sight.window.pid, crash_loop_.Told());
  // Its process is held from now on; its end runs the next tick at once. A
  // window gone lets the process go, told first when it has ended: this is
  // where an end is told that the wait did not hear.
  Follow(sight.window);
  if (WindowGone(sight)) {
    DecideWork(sight.window);
    return false;
  }
  if (sight.window.pid != 0 && sight.window.pid == launched_pid_) launched_window_seen_ = true;
  crash_loop_.Running(system_.SteadyMs());
  held_by_ = nullptr;
  DecideWork(sight.window);
  return true;
}

void StudioKeeper::DecideWork(StudioWindow seen) {
  const std::uint64_t now = system_.SteadyMs();
  // The hung condition's questions while it asks, else the probe's.
  probe_.Tick(seen, now, !hung_.On());
  WorkSight sight;
  sight.stopped = stopped_;
  sight.window = seen.window != 0;
  sight.silent_ms = hung_.On() ? hung_.SilentMs(now) : probe_.SilentMs(now);
  sight.box = blocked_.Standing();
  sight.crash_loop = crash_loop_.Told() || (held_by_ != nullptr && held_by_ == &crash_loop_);
  sight.installer = held_by_ != nullptr && held_by_ == installer_.get();
  sight.trouble = journal_.TroubleWork();
  work_ = orvanth::DecideWork(sight);
  const bool ended_for_it = (work_.reason == WorkReason::kHung && hung_.On()) ||
                            (work_.reason == WorkReason::kBlocked && blocked_.On());
  not_working_.Tick(work_, ended_for_it, now);
}

void StudioKeeper::Stop() {
  stopped_ = true;
  WorkSight sight;
  sight.stopped = true;
  work_ = orvanth::DecideWork(sight);
}

bool StudioKeeper::LaunchHeld() {
  const std::uint64_t now = system_.SteadyMs();
  for (LaunchHold* hold : holds_) {
    if (hold->Holds(now)) {
      held_by_ = hold;
      return true;
    }
  }
  held_by_ = nullptr;
  return false;
}

void StudioKeeper::Launch(const std::string& path) {
  if (!session_.MayAct()) return;
  if (path != launched_path_) {
    // Another studio: its ends are its own.
    crash_loop_.Reset("for the new studio path " + path);
    launched_path_ = path;
  }
  const LaunchOutcome outcome = system_.Launch(path);
  const std::string after_wait = installer_->TakeLaunchWords();
  switch (outcome.result) {
    case LaunchResult::kLaunched:
      // The process the shell started is followed from its launch, so that an
      // end before its window shows is seen at once, with its exit code.
      own_end_pid_ = exit_told_pid_ = refused_pid_ = 0;
      launched_pid_ = outcome.pid;
      launched_window_seen_ = false;
      launched_ms_ = system_.SteadyMs();
      crash_loop_.Launched(launched_ms_);
      journal_.Launched(path, FolderPart(path), after_wait, crash_loop_.Told());
      break;
    case LaunchResult::kNoFile:
      journal_.NothingToLaunch(path);
      break;
    case LaunchResult::kRefused:
      journal_.LaunchRefused(path, outcome.failure);
      break;
  }
}

bool StudioKeeper::ProcessEnded(unsigned long pid) {
  // Heard inside the dump's wait: the end that follows the dump finds the
  // process ended, which counts as ended, and the tick launches it again.
  if (dumping_) return false;
  switch (OnProcessEnded(pid, system_.Watched(), session_.HoldsBack())) {
    case EndedAction::kIgnore:
      return false;
    case EndedAction::kRelease:
      LetGo(false);
      return false;
    case EndedAction::kTickNow: {
      // Its end is told and handled: its handle goes, and the next window found
      // is followed afresh. A window of another process already there (the
      // studio that a launcher started) makes a launcher's end no fault.
      const StudioWindow seen = Find();
      return LetGo(true, seen.pid != 0 && seen.pid != system_.Followed());
    }
  }
  return false;
}

StudioWindow StudioKeeper::StudioNow() {
  const StudioWindow seen = Find();
  Follow(seen);
  return seen;
}

}  // namespace orvanth

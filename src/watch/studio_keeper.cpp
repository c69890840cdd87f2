#include "watch/studio_keeper.h"

#include "platform/path.h"

namespace orvanth {

StudioKeeper::StudioKeeper(StudioSystem& system, ActivityLog& log, Clock& clock)
    : system_(system),
      log_(log),
      journal_(log, clock),
      session_(log, [&system] { return system.ShuttingDown(); }, [&system] { return system.SteadyMs(); }),
      hung_(system, log),
      blocked_(system, log),
      memory_(system) {
  // The order in which a standing studio's conditions are checked; the first
  // that holds ends it.
  conditions_ = {&hung_, &blocked_, &memory_};
}

StudioWindow StudioKeeper::Find() { return known_ = system_.FindWindow(known_); }

void StudioKeeper::Follow(StudioWindow seen) {
  if (seen.pid != system_.Followed()) {
    // Another process, or none: the one followed goes, and its end, when it
    // has come, is told before its handle does.
    TellHowItEnded();
    own_end_pid_ = exit_told_pid_ = 0;
  }
  const std::optional<std::string> refused = system_.Follow(seen);
  if (!refused) return;
  // Not asked again while this process shows the window: said once.
  log_.Write("Cannot open the studio's process " + std::to_string(seen.pid) + ": " + *refused +
             " Its end is noticed at the next check, and the watchdog cannot end it.");
}

std::string StudioKeeper::End() {
  const std::string failure = system_.End();
  if (failure.empty()) own_end_pid_ = system_.Followed();
  return failure;
}

void StudioKeeper::TellHowItEnded() {
  const unsigned long pid = system_.Followed();
  // Windows ends the studio with the session: no end of the studio's own.
  if (pid == 0 || pid == exit_told_pid_ || session_.HoldsBack()) return;
  const ExitReading exit = system_.ExitCode();
  if (exit.state != ExitState::kEnded) return;
  exit_told_pid_ = pid;
  const ExitTold told = TellExit(pid, exit.code, pid == own_end_pid_);
  if (told.kind != ExitKind::kNone) journal_.ProcessExited(told.kind == ExitKind::kCrashed, told.line);
}

void StudioKeeper::LetGo(bool tell) {
  if (tell) TellHowItEnded();
  system_.Release();
  own_end_pid_ = exit_told_pid_ = 0;
}

void StudioKeeper::EndForRestart() {
  // Windows is ending the studio itself; should the end be cancelled, the
  // restart waits for tomorrow's time (or the button).
  if (!session_.MayAct()) return;
  Follow(Find());
  // No window, or one that went before its process could be held: then there is
  // no owner to end, and nothing else may be ended in its place.
  const unsigned long pid = system_.Followed();
  journal_.Ended(next_cause_, pid, pid ? End() : std::string());
  next_cause_ = Cause::kDaily;
}

void StudioKeeper::CheckConditions() {
  found_this_tick_.reset();
  const StudioSight sight{Find(), system_.SteadyMs()};
  for (StandingCondition* condition : conditions_) {
    if (!condition->Holds(sight)) continue;
    if (!session_.MayAct()) break;
    for (StandingCondition* each : conditions_) each->Forget();
    Follow(sight.window);
    if (dumps_) DumpBeforeEnd(condition->EndsFor());
    const std::string failure = End();
    condition->TellEnded(journal_, sight, failure);
    return;  // the window test looks again: the window may linger a moment
  }
  found_this_tick_ = sight.window;
}

void StudioKeeper::DumpBeforeEnd(Cause cause) {
  const unsigned long pid = system_.Followed();
  if (pid == 0) return;
  const DumpOutcome dump = system_.Dump(RowOf(cause).event.notify_name);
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
  if (sight.window.pid) journal_.WindowSeen(sight.window.pid);
  // Its process is held from now on; its end runs the next tick at once. A
  // window gone lets the process go, told first when it has ended: this is
  // where an end is told that the wait did not hear.
  Follow(sight.window);
  return !WindowGone(sight);
}

bool StudioKeeper::LaunchHeld() {
  const std::uint64_t now = system_.SteadyMs();
  for (LaunchHold* hold : holds_) {
    if (hold->Holds(now)) return true;
  }
  return false;
}

void StudioKeeper::Launch(const std::string& path) {
  if (!session_.MayAct()) return;
  const LaunchOutcome outcome = system_.Launch(path);
  switch (outcome.result) {
    case LaunchResult::kLaunched:
      journal_.Launched(path, FolderPart(path));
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
  switch (OnProcessEnded(pid, system_.Watched(), session_.HoldsBack())) {
    case EndedAction::kIgnore:
      return false;
    case EndedAction::kRelease:
      LetGo(false);
      return false;
    case EndedAction::kTickNow:
      // Its end is told and handled: its handle goes, and the next window found
      // is followed afresh.
      LetGo(true);
      return true;
  }
  return false;
}

StudioWindow StudioKeeper::StudioNow() {
  const StudioWindow seen = Find();
  Follow(seen);
  return seen;
}

}  // namespace orvanth

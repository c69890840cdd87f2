#include "restart/studio_conditions.h"

namespace orvanth {

bool WindowGone(const StudioSight& sight) { return sight.window.window == 0; }

EndedAction OnProcessEnded(unsigned long ended_pid, unsigned long watched_pid, bool session_ending) {
  if (ended_pid == 0 || ended_pid != watched_pid) return EndedAction::kIgnore;
  // Windows ending the session ends the studio too: that is no crash to mend.
  return session_ending ? EndedAction::kRelease : EndedAction::kTickNow;
}

void HungCondition::SetOptions(bool on, unsigned hung_seconds) {
  on_ = on;
  watch_ = HungWatch(hung_seconds);
}

bool HungCondition::Holds(const StudioSight& sight) {
  if (!on_) {
    watch_.Forget();
    return false;  // not asked for: the studio is not even asked
  }
  const StudioWindow seen = sight.window;
  switch (watch_.Check(seen, sight.steady_ms, seen.pid != 0)) {
    case HungVerdict::kAsk:
      if (const auto refused = questions_.Ask(
              seen, [this](StudioWindow window) { watch_.Answered(window, questions_.SteadyMs()); })) {
        watch_.NotAsked();
        // A window that cannot be asked (a studio running with higher rights may
        // refuse this program's messages) can never be found hung: said once for
        // each such process.
        if (unaskable_pid_ != seen.pid) {
          unaskable_pid_ = seen.pid;
          log_.Write("Cannot ask the studio's window (process " + std::to_string(seen.pid) +
                     ") whether it answers: " + *refused + " A hung studio is not restarted while this process runs.");
        }
      }
      return false;
    case HungVerdict::kHung:
      silent_seconds_ = watch_.SilentSeconds(sight.steady_ms);
      return true;
    case HungVerdict::kOff:
    case HungVerdict::kWaiting:
      return false;
  }
  return false;
}

void HungCondition::TellEnded(WatchdogJournal& journal, const StudioSight& sight, const std::string& failure) {
  journal.EndedHung(sight.window.pid, silent_seconds_, failure);
}

}  // namespace orvanth

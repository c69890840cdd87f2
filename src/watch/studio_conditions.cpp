#include "watch/studio_conditions.h"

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
  journal.EndedFor(Cause::kHung, sight.window.pid,
                   "The studio has not answered for " + std::to_string(silent_seconds_) + " s", failure);
}

std::uint64_t CommitBytes(bool extended, std::uint64_t private_usage, std::uint64_t pagefile_usage) {
  return extended && private_usage != 0 ? private_usage : pagefile_usage;
}

bool MemoryCondition::Holds(const StudioSight& sight) {
  if (limit_mb_ == 0 || sight.window.pid == 0) {
    Forget();
    return false;
  }
  if (sight.window.pid != pid_) {
    Forget();
    pid_ = sight.window.pid;
  }
  if (last_read_ms_ && sight.steady_ms - *last_read_ms_ < kMemoryReadMs) return false;
  last_read_ms_ = sight.steady_ms;
  const std::optional<std::uint64_t> bytes = memory_.PrivateBytes(pid_);
  if (!bytes || *bytes / kBytesPerMB <= limit_mb_) {
    above_ = 0;
    return false;
  }
  last_mb_ = *bytes / kBytesPerMB;
  return ++above_ >= kMemoryReadsAbove;
}

void MemoryCondition::TellEnded(WatchdogJournal& journal, const StudioSight& sight, const std::string& failure) {
  journal.EndedFor(Cause::kMemory, sight.window.pid,
                   "The studio's process " + std::to_string(sight.window.pid) + " uses " + std::to_string(last_mb_) +
                       " MB, above MaxMemoryMB=" + std::to_string(limit_mb_),
                   failure);
}

void MemoryCondition::Forget() {
  pid_ = 0;
  last_read_ms_.reset();
  above_ = 0;
}

std::string BoxShownLine(const BoxText& box, unsigned minutes) {
  std::string shown = box.caption;
  if (!box.text.empty()) shown += (shown.empty() ? "" : ": ") + box.text;
  return "The studio has shown the box '" + shown + "' for " + std::to_string(minutes) + " min";
}

bool BlockedCondition::Holds(const StudioSight& sight) {
  if (sight.window.pid == 0) {
    Forget();
    return false;
  }
  // Between looks the box last seen is taken to stand while the window stays
  // disabled, until the tick that would act on it or tell it: that one looks first.
  const bool deciding = box_ != 0 && sight.steady_ms - since_ms_ >= minutes_ * 60000ULL && (on_ || !told_);
  if (!deciding && last_look_ms_ && sight.steady_ms >= *last_look_ms_ &&
      sight.steady_ms - *last_look_ms_ + kEarlyTickMs < kBoxLookMs) {
    if (box_ != 0 && (!(sight.window == window_) || !boxes_.WindowDisabled(sight.window))) Forget();
    return false;
  }
  last_look_ms_ = sight.steady_ms;
  const std::uintptr_t box = boxes_.BlockingBox(sight.window);
  if (box == 0) {
    Forget();
    return false;
  }
  if (box != box_ || !(sight.window == window_)) {
    Forget();
    window_ = sight.window;
    box_ = box;
    since_ms_ = sight.steady_ms;
    text_ = boxes_.ReadBox(box);
  }
  const std::uint64_t stood_ms = sight.steady_ms - since_ms_;
  if (stood_ms < minutes_ * 60000ULL) return false;
  stood_minutes_ = static_cast<unsigned>(stood_ms / 60000);
  if (on_) return true;
  if (!told_) {
    told_ = true;
    log_.Tell(LogEvent::kNote, BoxShownLine(text_, stood_minutes_));
  }
  return false;
}

void BlockedCondition::TellEnded(WatchdogJournal& journal, const StudioSight& sight, const std::string& failure) {
  journal.EndedFor(Cause::kBox, sight.window.pid, BoxShownLine(text_, stood_minutes_), failure);
}

void BlockedCondition::Forget() {
  // What the box said stays for TellEnded, which comes after the keeper has
  // every condition forget the process it ends.
  window_ = {};
  box_ = 0;
  since_ms_ = 0;
  told_ = false;
}

}  // namespace orvanth

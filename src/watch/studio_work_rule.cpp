/*
 * Decides from one tick's facts whether the studio works, and logs a hang or box that lasts.
 * DecideWork keeps no state: its answer depends on the WorkSight alone. WorkProbe and
 * NotWorkingTrouble carry theirs from tick to tick, as start times on the caller's millisecond
 * clock. A wait such as WorkProbe::SilentMs gives is what DecideWork weighs, and NotWorkingTrouble
 * times the resulting state.
 */
#include "watch/studio_work_rule.h"

namespace orvanth {
namespace {

StudioWork Work(WorkReason reason, const std::string& more = {}) {
  std::string words(WorkReasonName(reason));
  if (!more.empty()) words += ": " + more;
  return StudioWork{reason, std::move(words)};
}

// "3 min", "1 h 5 min", "42 s": how long a state has lasted.
std::string Lasted(std::uint64_t ms) {
  // Each division drops the remainder: 119999 ms gives 119 s, told as "1 min".
  const std::uint64_t s = ms / 1000;
  if (s < 60) return std::to_string(s) + " s";
  const std::uint64_t min = s / 60;
  if (min < 60) return std::to_string(min) + " min";
  return std::to_string(min / 60) + " h " + std::to_string(min % 60) + " min";
}

}  // namespace

StudioWork DecideWork(const WorkSight& sight) {
  if (sight.stopped) return Work(WorkReason::kStopped, "the watchdog is closed");
  if (sight.crash_loop) return Work(WorkReason::kCrashLoop, "it ends soon after each launch");
  if (sight.window) {
    if (sight.silent_ms && *sight.silent_ms >= kWorkAnswerMs) {
      return Work(WorkReason::kHung, "no answer for " + std::to_string(*sight.silent_ms / 1000) + " s");
    }
    if (sight.box) {
      std::string shown = sight.box->caption;
      if (!sight.box->text.empty()) shown += (shown.empty() ? "" : ": ") + sight.box->text;
      return Work(WorkReason::kBlocked, "the box '" + shown + "'");
    }
    return Work(WorkReason::kWorks);
  }
  if (sight.installer) return Work(WorkReason::kInstaller, "its launch waits for an installer at work");
  // The journal's trouble already carries its reason and words, so it passes through unchanged.
  if (sight.trouble) return *sight.trouble;
  return Work(WorkReason::kStarting);
}

void WorkProbe::Tick(StudioWindow seen, std::uint64_t now_ms, bool ask) {
  if (!(seen == watched_) || !ask) {
    // Another window, or none, or the hung condition asks: what was asked
    // before counts no more.
    watched_ = seen;
    // Clearing the last ask lets the next question go at once, without waiting out kWorkLookMs.
    last_ask_ms_.reset();
    asked_at_ms_.reset();
    answered_ = false;
  }
  if (seen.window == 0 || !ask || asked_at_ms_) return;
  // A tick up to kEarlyTickMs short of the interval still asks; otherwise slight timer jitter
  // would delay the question by a whole tick.
  if (last_ask_ms_ && now_ms - *last_ask_ms_ + kEarlyTickMs < kWorkLookMs) return;
  // Set before the outcome is known, so a refused question also waits for the next interval.
  last_ask_ms_ = now_ms;
  const std::optional<std::string> refused = questions_.Ask(seen, [this, seen](StudioWindow answered) {
    // An answer that arrives after the watch moved to another window must not mark that one as
    // answered.
    if (answered == watched_ && seen == watched_) {
      asked_at_ms_.reset();
      answered_ = true;
    }
  });
  // A window that cannot be asked (one of higher rights) is never taken for
  // hung: the hung condition tells it once when it is on.
  if (!refused) asked_at_ms_ = now_ms;
}

std::optional<std::uint64_t> WorkProbe::SilentMs(std::uint64_t now_ms) const {
  // The times are unsigned: an earlier now_ms would wrap to a huge wait and read as hung.
  if (!answered_ || !asked_at_ms_ || now_ms < *asked_at_ms_) return std::nullopt;
  return now_ms - *asked_at_ms_;
}

void NotWorkingTrouble::Tick(const StudioWork& work, bool ended_for_it, std::uint64_t now_ms) {
  const bool counts = !ended_for_it && (work.reason == WorkReason::kHung || work.reason == WorkReason::kBlocked);
  // A change from hung to blocked, or back, fails this test: the old spell closes below and a new
  // count starts from zero.
  if (counts && since_ms_ && work.reason == reason_) {
    if (!told_ && now_ms - *since_ms_ >= kNotWorkingToldMs) {
      told_ = true;
      log_.Tell(LogEvent::kStudioNotWorking,
                "The studio has not worked for " + Lasted(now_ms - *since_ms_) + ": " + work.words +
                    (work.reason == WorkReason::kHung ? "; RestartHung is off" : "; RestartBlocked is off") +
                    ", so it is left as it is");
    }
    return;
  }
  if (told_) {
    // told_ is only set while since_ms_ holds a value, so the start time is still there to read
    // until the reset below.
    log_.Tell(LogEvent::kStudioWorking, "Over after " + Lasted(now_ms - *since_ms_) +
                                            ": the studio did not work (" + std::string(WorkReasonName(reason_)) +
                                            ")");
  }
  told_ = false;
  since_ms_.reset();
  if (counts) {
    since_ms_ = now_ms;
    reason_ = work.reason;
  }
}

}  // namespace orvanth

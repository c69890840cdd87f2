/*
 * Tells quick ends of the studio from slow ones and turns a row of them into one told loop with
 * growing waits. A launch stamps the steady count, and the next end is measured against that stamp
 * and clears it. The end also sets or clears the time of the next launch, which Holds checks until
 * a launch or a reset drops it. Durations are taken from the steady count alone; wall-clock
 * moments serve only the text of the lines and the state.
 */
#include "watch/crash_loop.h"

#include "tell/studio_exit.h"

namespace orvanth {
namespace {

// "14:03:10": the time of day of a moment, as the loop's lines give it.
std::string TimeOf(Moment moment) {
  const std::string text = FormatMoment(moment);
  // Skips the date and the space after it: "2026-12-17 14:03:01" gives "14:03:01".
  return text.size() > 11 ? text.substr(11) : text;
}

}  // namespace

std::uint64_t BackOffMs(int quick_crashes) {
  constexpr std::uint64_t kSteps[] = {0, 0, 10 * 1000, 30 * 1000, 60 * 1000, 2 * 60 * 1000};
  constexpr int kLast = sizeof kSteps / sizeof kSteps[0];
  if (quick_crashes < 0) return 0;
  if (quick_crashes < kLast) return kSteps[quick_crashes];
  return 5 * 60 * 1000;
}

std::string WaitText(std::uint64_t ms) {
  // Both divisions round up, so a wait is never told too short: 59,001 ms gives "1 min", 61 s
  // gives "2 min".
  const std::uint64_t seconds = (ms + 999) / 1000;
  if (seconds < 60) return std::to_string(seconds) + " s";
  return std::to_string((seconds + 59) / 60) + " min";
}

void CrashLoop::Launched(std::uint64_t steady_ms) {
  launched_ms_ = steady_ms;
  running_since_ms_ = steady_ms;
  next_launch_ms_.reset();
}

std::string CrashLoop::InAll() const {
  return "(" + std::to_string(ends_) + " ends in all, from " + TimeOf(first_end_) + " to " + TimeOf(last_end_) + ")";
}

std::string CrashLoop::NextLaunch(const StudioEnd& end) const {
  if (next_launch_ms_) return "; next launch in " + WaitText(*next_launch_ms_ - end.steady_ms);
  return end.at_retry ? "; launched again within 10 s" : "; launched again at once";
}

bool CrashLoop::Ended(const StudioEnd& end) {
  // An end with no launch on record counts as slow.
  const bool quick = launched_ms_ && end.steady_ms - *launched_ms_ < kQuickEndMs;
  launched_ms_.reset();
  running_since_ms_.reset();
  if (quick) {
    ++ends_in_row_;
    // A quick end without a crash breaks only the crashes' row: crash, end, crash is three ends in
    // a row but one crash, so a loop with no wait.
    crashes_in_row_ = end.crashed ? crashes_in_row_ + 1 : 0;
  } else {
    // A studio that ran for a while broke the row; a loop that was told goes
    // on until the studio runs for kLoopOverMs.
    ends_in_row_ = crashes_in_row_ = 0;
  }
  const std::uint64_t wait = end.crashed && quick ? BackOffMs(crashes_in_row_) : 0;
  if (wait) {
    next_launch_ms_ = end.steady_ms + wait;
  } else {
    next_launch_ms_.reset();
  }
  // Once the loop is told, a slow end passes here and is counted too.
  if (!told_ && !quick) return true;
  if (!told_ && ends_in_row_ == 1) {
    ends_ = 0;
    first_end_ = end.at;
  }
  ++ends_;
  ++untold_;
  last_end_ = end.at;
  last_code_ = end.code;
  if (!told_) {
    if (ends_in_row_ < kLoopEnds) return true;
    told_ = true;
    untold_ = 0;
    last_line_ms_ = end.steady_ms;
    log_.Tell(LogEvent::kCrashLoop, "The studio ends soon after each launch: " + std::to_string(ends_) + " times since " +
                                        TimeOf(first_end_) + ", last exit code " + ExitCodeText(last_code_) +
                                        NextLaunch(end));
    return false;
  }
  if (end.steady_ms - last_line_ms_ >= kLoopSummaryMs) {
    log_.Write("The studio still ends soon after each launch: " + TimesText(untold_) + " since the last line, " +
               std::to_string(ends_) + " since " + TimeOf(first_end_) + ", last exit code " + ExitCodeText(last_code_) +
               NextLaunch(end));
    untold_ = 0;
    last_line_ms_ = end.steady_ms;
  }
  return false;
}

bool CrashLoop::Holds(std::uint64_t steady_ms) { return next_launch_ms_ && steady_ms < *next_launch_ms_; }

void CrashLoop::Running(std::uint64_t steady_ms) {
  // Without a launch on record, the ten minutes run from the first tick that saw the studio.
  if (!running_since_ms_) running_since_ms_ = steady_ms;
  if (steady_ms - *running_since_ms_ < kLoopOverMs) return;
  if (told_) {
    log_.Tell(LogEvent::kCrashLoopEnded, "The studio has run for 10 minutes: the crash loop is over " + InAll());
  }
  // The empty reason keeps Reset from writing a second line; InAll had to come first, as Reset
  // zeroes its count.
  Reset(std::string());
}

void CrashLoop::Reset(const std::string& why) {
  if (told_ && !why.empty()) log_.Write("The crash loop's count starts afresh, " + why + " " + InAll());
  told_ = false;
  ends_in_row_ = crashes_in_row_ = 0;
  ends_ = untold_ = 0;
  next_launch_ms_.reset();
}

std::optional<LoopState> CrashLoop::State(std::uint64_t steady_ms) const {
  if (!told_) return std::nullopt;
  LoopState state{first_end_, ends_, last_code_, std::nullopt};
  // The comparison also keeps the unsigned subtraction from wrapping once the wait is over.
  if (next_launch_ms_ && steady_ms < *next_launch_ms_) state.next_launch_in_ms = *next_launch_ms_ - steady_ms;
  return state;
}

}  // namespace orvanth

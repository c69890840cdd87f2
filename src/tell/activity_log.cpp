#include "tell/activity_log.h"

#include <cmath>
#include <utility>

namespace orvanth {

std::string LogLine(Moment now, std::string_view event) {
  std::string line = FormatMoment(now) + "  ";
  for (const char c : event) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line + "\r\n";
}

std::string TimesText(long long count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

bool LogNeedsRotation(std::uint64_t size, std::uint64_t line_size) {
  return size > 0 && size + line_size > kLogSizeCap;
}

namespace {

constexpr long long kHourMs = 3600 * 1000;
// Launches without a window become an error when they have gone on this long.
constexpr long long kNoWindowErrorMs = 10 * 60 * 1000;


// The span a summary covers: an hour, give or take the 10 seconds between two
// attempts, while the watchdog ticks; from the moment of the latest line when it
// is longer (the PC slept) or unknown (the clock was set back).
std::string SpanSince(Moment since, Moment now) {
  const long long ms = MillisecondsBetween(since, now);
  if (ms >= 0 && ms <= kHourMs + 60 * 1000) return "in the last hour";
  return "since " + FormatMoment(since);
}

}  // namespace

bool WatchdogJournal::Repeats(TroubleKind kind, const std::string& path, const std::string& reason) {
  if (!trouble_ || trouble_->kind != kind || trouble_->path != path || trouble_->reason != reason) return false;
  Trouble& t = *trouble_;
  const Moment now = clock_.Now();
  ++t.times;
  ++t.untold;
  t.last_seen = now;
  if (t.kind == TroubleKind::kNoWindow && !t.error) {
    // Launched again and again, 10 minutes since the launch that brought no
    // window: from now on an error. A clock set back tells it at once.
    const long long since_launch = MillisecondsBetween(t.first_launch, now);
    if (since_launch < kNoWindowErrorMs && since_launch >= 0) return true;
    const std::string how_long = since_launch <= kNoWindowErrorMs + 60 * 1000 ? std::string("for 10 minutes")
                                                                              : "since " + FormatMoment(t.first_launch);
    Tell(LogEvent::kNoWindow, "No studio window " + how_long + ": launched " + t.path + " " + TimesText(t.times));
    t.error = true;
    t.untold = 0;
    t.last_told = now;
    return true;
  }
  const long long since_told = MillisecondsBetween(t.last_told, now);
  if (since_told < kHourMs && since_told >= 0) return true;
  const std::string how_often = TimesText(t.untold) + " " + SpanSince(t.last_told, now);
  switch (t.kind) {
    case TroubleKind::kRefused:
      Tell(LogEvent::kLaunchRefused, "The shell refused to launch " + t.path + " " + how_often + ": " + t.reason);
      break;
    case TroubleKind::kNoWindow:
      Tell(LogEvent::kNoWindow, "Launched " + t.path + " " + how_often + " without a window");
      break;
    case TroubleKind::kMissing:
      Tell(LogEvent::kFileMissing, t.path.empty()
                                       ? "No studio path is set yet: looked " + how_often
                                       : "The studio file is still missing: " + t.path + "; looked " + how_often);
      break;
  }
  t.untold = 0;
  t.last_told = now;
  return true;
}

void WatchdogJournal::Begin(TroubleKind kind, const std::string& path, const std::string& reason, std::string line) {
  const bool error = kind != TroubleKind::kNoWindow;
  Tell(kind == TroubleKind::kRefused   ? LogEvent::kLaunchRefused
       : kind == TroubleKind::kMissing ? LogEvent::kFileMissing
                                       : LogEvent::kNote,
       line);
  const Moment now = clock_.Now();
  trouble_ = Trouble{kind, path, reason, now, now, now};
  trouble_->error = error;
  if (launched_at_) trouble_->first_launch = *launched_at_;
}

namespace {

// A trouble's line in all: "... 5 times in all, from <first> to <last>", or
// "... once, at <first>".
std::string InAll(long long times, Moment began, Moment last_seen) {
  if (times == 1) return "once, at " + FormatMoment(began);
  return TimesText(times) + " in all, from " + FormatMoment(began) + " to " + FormatMoment(last_seen);
}

}  // namespace

void WatchdogJournal::Finish() {
  if (!trouble_) return;
  const Trouble t = *std::exchange(trouble_, std::nullopt);
  if (t.times < 2) {
    // Its first line told it all; an error's end is told by the next line.
    if (t.error) untold_end_ = t;
    return;
  }
  Tell(t.error ? LogEvent::kTroubleEnded : LogEvent::kNote, EndLine(t));
}

std::string WatchdogJournal::EndLine(const Trouble& t) {
  const std::string in_all = InAll(t.times, t.began, t.last_seen);
  switch (t.kind) {
    case TroubleKind::kRefused:
      return "The shell refused to launch " + t.path + " " + in_all + ": " + t.reason;
    case TroubleKind::kNoWindow:
      return "Launched " + t.path + " " + TimesText(t.times) + " in all without a window, from " + FormatMoment(t.began) +
             " to " + FormatMoment(t.last_seen);
    case TroubleKind::kMissing:
      break;
  }
  return t.path.empty() ? "No studio path was set: looked " + in_all
                        : "The studio file was missing: " + t.path + "; looked " + in_all;
}

void WatchdogJournal::Tell(LogEvent kind, const std::string& line) {
  if (untold_end_) {
    const Trouble t = *std::exchange(untold_end_, std::nullopt);
    if (kind == LogEvent::kNote) {
      kind = LogEvent::kTroubleEnded;
    } else {
      // Another trouble, or another kind of news, follows at once: the error that
      // came once gets its end line, so that it is seen ending.
      log_.Tell(LogEvent::kTroubleEnded, EndLine(t));
    }
  }
  log_.Tell(kind, line);
}

void WatchdogJournal::FinishBeforeLaunching(const std::string& path) {
  const bool back = trouble_ && trouble_->kind == TroubleKind::kMissing && !path.empty() && trouble_->path == path;
  Finish();
  if (back) Tell(LogEvent::kNote, "The studio is there again: " + path);
}

void WatchdogJournal::Launched(const std::string& path, const std::string& folder, const std::string& after_wait,
                               bool quiet) {
  const std::string where = folder.empty() ? "the current folder" : folder;
  // A retry of a launch that brought no window is no restart.
  if (ending_ && (quiet || !launched_at_)) {
    ++restarts_[CauseIndex(*ending_)];
  } else if (!launched_at_ && window_pid_ != 0) {
    ++restarts_[CauseIndex(Cause::kEnded)];
  }
  if (quiet) {
    // The crash loop's lines tell these launches.
  } else if (launched_at_) {
    // The latest launch brought no window within the 10 seconds to this one.
    if (!Repeats(TroubleKind::kNoWindow, path, "")) {
      Finish();
      Begin(TroubleKind::kNoWindow, path, "",
            "No studio window within 10 seconds: launching " + path + " again, in " + where);
    }
  } else {
    FinishBeforeLaunching(path);
    // The cause's words close the line: the history reads them there.
    const std::string line = "Launching " + path + " in " + where + after_wait;
    if (ending_) {
      // The cause's event goes with its own line, or with this launch.
      const CauseRow& row = RowOf(*ending_);
      Tell(row.told_at == ToldAt::kLaunch ? row.event.kind : LogEvent::kNote, line + std::string(row.after));
    } else if (window_pid_ != 0) {
      // Its window was there at the latest tick, and nothing here ended it.
      const CauseRow& row = RowOf(Cause::kEnded);
      Tell(row.event.kind, line + std::string(row.after_window_gone));
    } else {
      Tell(LogEvent::kNote, line);
    }
  }
  ending_.reset();
  window_pid_ = 0;
  launched_at_ = clock_.Now();
}

std::optional<StudioWork> WatchdogJournal::TroubleWork() const {
  if (!trouble_) return std::nullopt;
  const Trouble& t = *trouble_;
  switch (t.kind) {
    case TroubleKind::kRefused:
      return StudioWork{WorkReason::kLaunchRefused, "launch-refused: " + t.reason};
    case TroubleKind::kNoWindow:
      return StudioWork{WorkReason::kNoWindow, "no-window: launched " + TimesText(t.times) + " without a window since " +
                                                   FormatMoment(t.began)};
    case TroubleKind::kMissing:
      break;
  }
  return StudioWork{WorkReason::kMissing, t.path.empty() ? std::string("missing: no studio path is set")
                                                         : "missing: " + t.path};
}

void WatchdogJournal::LaunchRefused(const std::string& path, const std::string& reason) {
  launched_at_.reset();
  ending_.reset();
  window_pid_ = 0;
  if (Repeats(TroubleKind::kRefused, path, reason)) return;
  // The file is there, whatever the shell says about it.
  FinishBeforeLaunching(path);
  Begin(TroubleKind::kRefused, path, reason, "The shell refused to launch " + path + ": " + reason);
}

void WatchdogJournal::NothingToLaunch(const std::string& path) {
  launched_at_.reset();
  ending_.reset();
  window_pid_ = 0;
  if (Repeats(TroubleKind::kMissing, path, "")) return;
  Finish();
  Begin(TroubleKind::kMissing, path, "",
        path.empty() ? "No studio path is set: nothing to launch; looking again every 10 seconds"
                     : "The studio file is missing: " + path + "; looking again every 10 seconds");
}

void WatchdogJournal::WindowSeen(unsigned long pid, bool quiet) {
  if (pid == 0) return;
  if (!AwaitingWindow() && pid == window_pid_) return;  // the window of every tick is no news
  if (quiet) {
    launched_at_.reset();
    ending_.reset();
    window_pid_ = pid;
    return;
  }
  Finish();
  std::string line = "Studio window found: process " + std::to_string(pid);
  if (launched_at_) {
    const double seconds = (clock_.Now() - *launched_at_) * 86400.0;
    line += ", " + std::to_string(static_cast<long long>(std::lround(seconds))) + " s after the launch";
  }
  launched_at_.reset();
  // A studio back by other means: whatever ended the one before is done with.
  ending_.reset();
  window_pid_ = pid;
  Tell(LogEvent::kNote, line);
}

void WatchdogJournal::Ended(Cause cause, unsigned long pid, const std::string& failure) {
  const CauseRow& row = RowOf(cause);
  const std::string why(row.restart_words);
  const LogEvent kind = row.event.kind;
  if (pid == 0) {
    Tell(kind, why + ": no studio window to end");
  } else if (failure.empty()) {
    // Its window may still be there at this tick: the launch after it is this restart's.
    ending_ = cause;
    Tell(kind, why + ": ended the studio's process " + std::to_string(pid));
  } else {
    Tell(kind, why + ": could not end the studio's process " + std::to_string(pid) + ": " + failure);
  }
}

void WatchdogJournal::EndedFor(Cause cause, unsigned long pid, const std::string& seen, const std::string& failure) {
  const CauseRow& row = RowOf(cause);
  const std::string dump = std::exchange(dump_, {});
  const std::string dump_note = dump.empty() ? std::string() : std::string(kDumpNote) + dump;
  if (!failure.empty()) {
    Tell(row.event.kind, seen + ": could not end its process " + std::to_string(pid) + ": " + failure + dump_note);
    return;
  }
  ending_ = cause;
  std::string ended(row.ended);
  constexpr std::string_view kPid = "{pid}";
  if (const std::size_t at = ended.find(kPid); at != std::string::npos) ended.replace(at, kPid.size(), std::to_string(pid));
  Tell(row.event.kind, seen + ended + dump_note);
}

void WatchdogJournal::ProcessExited(bool crashed, const std::string& line, bool quiet) {
  const CauseRow& row = RowOf(crashed ? Cause::kCrashed : Cause::kEnded);
  ending_ = row.cause;
  if (crashed) launched_at_.reset();
  if (quiet) return;
  // A cause told at its launch has its event there; this line is then a note.
  Tell(row.told_at == ToldAt::kOwnLine ? row.event.kind : LogEvent::kNote, line);
}

}  // namespace orvanth

#include "restart/activity_log.h"

#include <cmath>
#include <utility>

namespace orvanth {

std::string LogLine(Moment now, std::string_view event) {
  std::string line = FormatMoment(now) + "  ";
  for (const char c : event) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line + "\r\n";
}

bool LogNeedsRotation(std::uint64_t size, std::uint64_t line_size) {
  return size > 0 && size + line_size > kLogSizeCap;
}

namespace {

constexpr long long kHourMs = 3600 * 1000;

long long MillisecondsBetween(Moment from, Moment to) { return std::llround((to - from) * 86400000.0); }

std::string Times(long long count) { return count == 1 ? "once" : std::to_string(count) + " times"; }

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
  const long long since_told = MillisecondsBetween(t.last_told, now);
  if (since_told < kHourMs && since_told >= 0) return true;
  const std::string how_often = Times(t.untold) + " " + SpanSince(t.last_told, now);
  switch (t.kind) {
    case TroubleKind::kRefused:
      log_.Write("The shell refused to launch " + t.path + " " + how_often + ": " + t.reason);
      break;
    case TroubleKind::kNoWindow:
      log_.Write("Launched " + t.path + " " + how_often + " without a window");
      break;
    case TroubleKind::kMissing:
      log_.Write(t.path.empty() ? "No studio path is set yet: looked " + how_often
                                : "The studio file is still missing: " + t.path + "; looked " + how_often);
      break;
  }
  t.untold = 0;
  t.last_told = now;
  return true;
}

void WatchdogJournal::Begin(TroubleKind kind, const std::string& path, const std::string& reason,
                            std::string line) {
  log_.Write(line);
  const Moment now = clock_.Now();
  trouble_ = Trouble{kind, path, reason, now, now, now};
}

void WatchdogJournal::Finish() {
  if (!trouble_) return;
  const Trouble t = *std::exchange(trouble_, std::nullopt);
  if (t.times < 2) return;  // its first line told it all
  const std::string in_all = Times(t.times) + " in all";
  const std::string span = "from " + FormatMoment(t.began) + " to " + FormatMoment(t.last_seen);
  switch (t.kind) {
    case TroubleKind::kRefused:
      log_.Write("The shell refused to launch " + t.path + " " + in_all + ", " + span + ": " + t.reason);
      break;
    case TroubleKind::kNoWindow:
      log_.Write("Launched " + t.path + " " + in_all + " without a window, " + span);
      break;
    case TroubleKind::kMissing:
      log_.Write(t.path.empty() ? "No studio path was set: looked " + in_all + ", " + span
                                : "The studio file was missing: " + t.path + "; looked " + in_all + ", " + span);
      break;
  }
}

void WatchdogJournal::FinishBeforeLaunching(const std::string& path) {
  const bool back = trouble_ && trouble_->kind == TroubleKind::kMissing && !path.empty() && trouble_->path == path;
  Finish();
  if (back) log_.Write("The studio is there again: " + path);
}

void WatchdogJournal::Launched(const std::string& path, const std::string& folder) {
  const std::string where = folder.empty() ? "the current folder" : folder;
  if (launched_at_) {
    // The latest launch brought no window within the 10 seconds to this one.
    if (!Repeats(TroubleKind::kNoWindow, path, "")) {
      Finish();
      Begin(TroubleKind::kNoWindow, path, "",
            "No studio window within 10 seconds: launching " + path + " again, in " + where);
    }
  } else {
    FinishBeforeLaunching(path);
    log_.Write("Launching " + path + " in " + where + (after_hang_ ? ", after the studio hung" : ""));
  }
  after_hang_ = false;
  launched_at_ = clock_.Now();
}

void WatchdogJournal::LaunchRefused(const std::string& path, const std::string& reason) {
  launched_at_.reset();
  if (Repeats(TroubleKind::kRefused, path, reason)) return;
  // The file is there, whatever the shell says about it.
  FinishBeforeLaunching(path);
  Begin(TroubleKind::kRefused, path, reason, "The shell refused to launch " + path + ": " + reason);
}

void WatchdogJournal::NothingToLaunch(const std::string& path) {
  launched_at_.reset();
  if (Repeats(TroubleKind::kMissing, path, "")) return;
  Finish();
  Begin(TroubleKind::kMissing, path, "",
        path.empty() ? "No studio path is set: nothing to launch; looking again every 10 seconds"
                     : "The studio file is missing: " + path + "; looking again every 10 seconds");
}

void WatchdogJournal::WindowSeen(unsigned long pid) {
  if (!AwaitingWindow()) return;
  Finish();
  std::string line = "Studio window found: process " + std::to_string(pid);
  if (launched_at_) {
    const double seconds = (clock_.Now() - *launched_at_) * 86400.0;
    line += ", " + std::to_string(static_cast<long long>(std::lround(seconds))) + " s after the launch";
  }
  launched_at_.reset();
  log_.Write(line);
}

void WatchdogJournal::Ended(RestartCause cause, unsigned long pid, const std::string& failure) {
  const std::string why = cause == RestartCause::kDaily ? "Daily restart" : "Restart asked for with the button";
  if (pid == 0) {
    log_.Write(why + ": no studio window to end");
  } else if (failure.empty()) {
    log_.Write(why + ": ended the studio's process " + std::to_string(pid));
  } else {
    log_.Write(why + ": could not end the studio's process " + std::to_string(pid) + ": " + failure);
  }
}

}  // namespace orvanth

namespace orvanth {

void WatchdogJournal::EndedHung(unsigned long pid, unsigned seconds, const std::string& failure) {
  log_.Write("The studio has not answered for " + std::to_string(seconds) + " s: ending process " +
             std::to_string(pid));
  if (!failure.empty()) {
    log_.Write("Could not end the hung studio's process " + std::to_string(pid) + ": " + failure);
    return;
  }
  after_hang_ = true;
}

}  // namespace orvanth

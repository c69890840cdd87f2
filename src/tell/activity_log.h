// The activity log: one line per event, so that whoever asks later why the
// studio restarted at 15:07 yesterday finds the answer. The file itself is the
// platform's (win32/log_file); the lines and the rules of what is told are here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/moment.h"
#include "tell/cause.h"
#include "tell/studio_work.h"

namespace orvanth {

// Where events go. Writing never fails for the caller: a log that cannot be
// written skips the event.
class ActivityLog {
 public:
  virtual ~ActivityLog() = default;
  virtual void Write(const std::string& event) = 0;
  // An event of a kind that matters beyond the text; a log of text alone writes the text.
  virtual void Tell(LogEvent kind, const std::string& event) {
    static_cast<void>(kind);
    Write(event);
  }
};

// One line of the log: the local date and time to the second, two spaces, the
// event with any line break turned into a space, and CR LF.
// "2026-12-15 06:30:00  Daily restart: ended the studio's process 4242\r\n".
std::string LogLine(Moment now, std::string_view event);

// "once", "2 times": how often a trouble came, in its lines.
std::string TimesText(long long count);

// The log is renamed to <name>.log.1 once a line would take it past this size.
inline constexpr std::uint64_t kLogSizeCap = 1024 * 1024;
// What the older file's name adds to the log's.
inline constexpr char kOlderLogSuffix[] = ".1";
bool LogNeedsRotation(std::uint64_t size, std::uint64_t line_size);

// What the watchdog does to the studio, told to the log. A trouble that comes
// back at every 10-second attempt (the shell refusing the launch for the same
// reason, a launch after which no window came, a missing studio file) is told
// when it begins, with its path and reason; then at most once an hour, with how
// many times it came since the last line about it; and, when it repeated, once
// more when it ends, with how many times in all, from when to when. What ends
// it is told as ever: the launch taken, the window found, the file back, or
// another trouble (a new reason is a new trouble). Anything else is told at
// once: the launch, the window found after it, each restart.
//
// Each line goes with its kind (LogEvent). A missing file and a refused launch
// are errors from their first line; launches without a window become one when
// they have gone on for 10 minutes, which gets a line of its own. Every error
// that began is told ending (kTroubleEnded): by its line in all, or, when it came
// only once and has no such line, by the line that follows it (the launch taken,
// the window found, the file back); when what follows is another trouble's first
// line, the one that came once gets a line of its own first.
//
// The lines that the studio's history is read back from (studio_history) begin
// with fixed words: "Studio window found: process N" (after a launch, after a
// trouble, and whenever the window's process is not the one last seen: at the
// start, or a studio started by other means), "Launching P in F" with the
// words of the cause that ended the studio before it (CauseRow::after: ", after
// the studio hung"), and each cause's own line (CauseRow::line).
class WatchdogJournal {
 public:
  WatchdogJournal(ActivityLog& log, Clock& clock) : log_(log), clock_(clock) {}

  // The shell took a launch of `path` in `folder`; `after_wait` is what held it
  // back, in the words the line takes after the folder (", after an installer").
  // `quiet` while a crash loop counts the launches rather than telling each:
  // nothing is written.
  void Launched(const std::string& path, const std::string& folder, const std::string& after_wait = "",
                bool quiet = false);
  // The shell refused the launch, for `reason`.
  void LaunchRefused(const std::string& path, const std::string& reason);
  // No file at `path` (or no path at all): nothing was launched.
  void NothingToLaunch(const std::string& path);
  // True while the journal waits to hear of the studio's window: after a launch,
  // and while a trouble lasts (the studio may be started by other means).
  bool AwaitingWindow() const { return launched_at_.has_value() || trouble_.has_value(); }
  // The studio's window is there, shown by process `pid`: told at each tick that
  // finds it. A line when it was awaited or its process is not the one seen
  // last; none while `quiet` (a crash loop counts the launches).
  void WindowSeen(unsigned long pid, bool quiet = false);
  // The restart of `cause` (one asked for, with its row's restart_words: the
  // daily one, the button's) ended the studio's process `pid` (pid 0: there was
  // no window to end), or could not, for `failure`.
  void Ended(Cause cause, unsigned long pid, const std::string& failure);
  // A condition of a standing studio ended its process `pid` for `cause` (or
  // could not, for `failure`); `seen` is what the condition saw, the line's
  // first half: "The studio has not answered for 61 s". The line goes on with
  // ": ending process P" (the memory's: ": restarting") or ": could not end its
  // process P: <failure>", and the launch that follows is told as caused by it.
  void EndedFor(Cause cause, unsigned long pid, const std::string& seen, const std::string& failure);
  // The dump of the process that the next EndedFor ends, written as `file`:
  // that line names it after its end ("; dump <file>", kDumpNote).
  void DumpWritten(std::string file) { dump_ = std::move(file); }
  // The studio's process ended by itself or from outside, as `line` tells
  // (tell/studio_exit's TellExit): a crash when `crashed`. The launch
  // that follows is told as caused by it; after a crash, also while a launch
  // still awaited its window (the launch is no retry of one without a window).
  // `quiet` while a crash loop counts the ends: nothing is written.
  void ProcessExited(bool crashed, const std::string& line, bool quiet = false);

  // The trouble open now, as the studio's state tells it: "missing: <path>",
  // "launch-refused: <reason>", "no-window: …"; none without one.
  std::optional<StudioWork> TroubleWork() const;
  // The studio's restarts since the start, by cause (kCauseRows' order): each
  // launch after the studio was ended or went for a cause, told or counted
  // quietly in a crash loop.
  const std::array<std::uint64_t, kCauseCount>& Restarts() const { return restarts_; }

 private:
  enum class TroubleKind { kRefused, kNoWindow, kMissing };
  struct Trouble {
    TroubleKind kind;
    std::string path;
    std::string reason;      // why the shell refused
    Moment began = 0;        // its first time, told by its first line
    Moment last_seen = 0;    // its latest time
    Moment last_told = 0;    // the moment of the latest line about it
    long long times = 1;     // in all, the first included
    long long untold = 0;    // since the latest line about it
    Moment first_launch = 0; // without a window: the launch that brought none
    bool error = false;      // told as an error: from its first line, or (without
                             // a window) from its line at 10 minutes
  };

  // True when the open trouble is this one; then it is counted, and told when
  // an hour has passed since the latest line about it.
  bool Repeats(TroubleKind kind, const std::string& path, const std::string& reason);
  void Begin(TroubleKind kind, const std::string& path, const std::string& reason, std::string line);
  // Ends the open trouble: told with its count in all when it came more than once.
  void Finish();
  // The line that tells trouble `t` ended: what it was, how often, from when to when.
  static std::string EndLine(const Trouble& t);
  // Ends the open trouble, and tells the studio file's return when the trouble
  // was `path` missing: the shell was just asked to launch it.
  void FinishBeforeLaunching(const std::string& path);
  // Writes a line of `kind`; the first line after an error that ended untold
  // tells its end.
  void Tell(LogEvent kind, const std::string& line);

  ActivityLog& log_;
  Clock& clock_;
  std::optional<Moment> launched_at_;
  std::optional<Trouble> trouble_;
  // An error that came once and ended without a line of its own.
  std::optional<Trouble> untold_end_;
  // Why the studio's window went away before the next launch, when the journal knows.
  std::optional<Cause> ending_;
  std::string dump_;  // the dump that the next condition's line names
  // The process whose window was seen last; 0 from a launch attempt until a window is found.
  unsigned long window_pid_ = 0;
  std::array<std::uint64_t, kCauseCount> restarts_{};
};

}  // namespace orvanth

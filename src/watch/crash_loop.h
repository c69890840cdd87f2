// A studio that ends soon after each launch: its ends are counted, told once as
// one loop rather than each as news, and, when they are crashes, its launches
// are backed off, ever longer up to five minutes, and never given up: a studio
// PC has nobody to start it again by hand.
//
// A quick end is an end of the studio's process that the watchdog did not
// cause, within kQuickEndMs of the watchdog's launch; a quick crash is a quick
// end with a crash's exit code. The first quick crash is launched again at
// once; from the second in a row the next launch waits (BackOffMs). Every
// other end is launched again at once however often it comes: a person who
// closes the studio twice is not made to wait. From the kLoopEnds-th quick end
// in a row, of any kind, the ends are one loop: told once (a warning), then
// counted, with at most one summary line an hour; a studio that has run for
// kLoopOverMs since its launch ends it (told as news), and so do the restarts
// asked for, the ends the watchdog makes and a new studio path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/moment.h"
#include "tell/activity_log.h"
#include "tell/state_text.h"
#include "watch/launch_hold.h"

namespace orvanth {

// An end this soon after the launch is a quick one.
inline constexpr std::uint64_t kQuickEndMs = 60 * 1000;
// Quick ends in a row that make a loop.
inline constexpr int kLoopEnds = 3;
// A studio that has run this long since its launch ends the loop.
inline constexpr std::uint64_t kLoopOverMs = 10 * 60 * 1000;
// The loop's summary line comes at most this often.
inline constexpr std::uint64_t kLoopSummaryMs = 60 * 60 * 1000;

// How long the launch after the `quick_crashes`-th quick crash in a row waits:
// none after the first, then 10 s, 30 s, 1 min, 2 min, and 5 min from then on.
std::uint64_t BackOffMs(int quick_crashes);

// "30 s", "1 min", "5 min": a wait as the loop's lines tell it.
std::string WaitText(std::uint64_t ms);

// An end of the studio's process that the watchdog did not cause.
struct StudioEnd {
  std::uint64_t steady_ms = 0;  // when it was seen, on the steady count
  Moment at = 0;                // the same moment on the wall clock, for the lines
  std::uint32_t code = 0;       // its exit code
  bool crashed = false;         // a crash's exit code
  // The launch after it waits for the 10-second retry rather than the next
  // tick: a launched process that ended without a crash and without a window.
  bool at_retry = false;
};

class CrashLoop : public LaunchHold {
 public:
  explicit CrashLoop(ActivityLog& log) : log_(log) {}

  // The watchdog launched the studio.
  void Launched(std::uint64_t steady_ms);
  // An end that the watchdog did not cause: true when it is told as ever (its
  // own line, and the launch after it); false when the loop tells it, with its
  // first line or not at all (counted).
  bool Ended(const StudioEnd& end);
  // While a back-off waits, the studio is not launched.
  bool Holds(std::uint64_t steady_ms) override;
  // A tick found the studio's window: after kLoopOverMs since its launch the
  // loop is over, and the count starts afresh.
  void Running(std::uint64_t steady_ms);
  // The count starts afresh, for `why` ("the restart asked for with the
  // button"); a loop that was told is told over, in a plain line.
  void Reset(const std::string& why);

  // True from the line that tells the loop to its end: the launches and
  // windows that come meanwhile are counted, not told.
  bool Told() const { return told_; }
  // The loop while it is told, for the state box.
  std::optional<LoopState> State(std::uint64_t steady_ms) const;

 private:
  // "(7 ends in all, from 14:03:10 to 14:35:02)"
  std::string InAll() const;
  // "; next launch in 30 s", "; launched again at once"
  std::string NextLaunch(const StudioEnd& end) const;

  ActivityLog& log_;
  std::optional<std::uint64_t> launched_ms_;  // the latest launch, until its end
  std::optional<std::uint64_t> running_since_ms_;  // the latest launch, or the first tick that saw it run
  int ends_in_row_ = 0;     // quick ends in a row, of any kind
  int crashes_in_row_ = 0;  // quick crashes in a row
  std::optional<std::uint64_t> next_launch_ms_;  // while a back-off waits
  bool told_ = false;
  long long ends_ = 0;          // in the row or the loop, in all
  long long untold_ = 0;        // since the latest line
  Moment first_end_ = 0;        // of the row
  Moment last_end_ = 0;
  std::uint32_t last_code_ = 0;
  std::uint64_t last_line_ms_ = 0;  // the latest line about the loop, on the steady count
};

}  // namespace orvanth

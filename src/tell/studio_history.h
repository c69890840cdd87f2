// What the activity log says of the last day and the last week, read back from
// its files when someone asks for the watchdog's state: the restarts, planned
// and not, and how long the studio had no window. Earlier runs of the watchdog
// count too, since their lines are in the same files.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/moment.h"
#include "tell/cause.h"

namespace orvanth {

struct RestartRecord {
  Moment at = 0;
  Cause cause = Cause::kDaily;
  friend bool operator==(const RestartRecord&, const RestartRecord&) = default;
};

// One period that ends now.
struct PeriodCounts {
  // The restarts of each counted cause, at its index (CauseIndex).
  std::array<int, kCauseCount> restarts{};
  // While the watchdog ran and the studio had no window. Time when no watchdog
  // ran (closed overnight, say) is not counted here.
  double seconds_without_window = 0;
  int Restarts(Cause cause) const { return restarts[CauseIndex(cause)]; }
  friend bool operator==(const PeriodCounts&, const PeriodCounts&) = default;
};

struct StudioHistory {
  PeriodCounts last_day;   // the 24 hours up to now
  PeriodCounts last_week;  // the 7 days up to now
  std::optional<RestartRecord> last_restart;
  // The oldest line the files hold; anything earlier is not known (rotated away).
  std::optional<Moment> known_since;
  // Why the studio is not running, as the log last told it (file missing, launch
  // refused: the line's text), when no window was found after it.
  std::optional<std::string> last_trouble;
  friend bool operator==(const StudioHistory&, const StudioHistory&) = default;
};

// Reads the log's lines, the older file (<log>.1) first, then the current one.
// Lines it does not know (an older version's, a line cut short) are skipped.
//
// The lines it reads are the journal's (WatchdogJournal) and the watchdog's own
// start ("RestartOrvanth <version> started; ...") and end ("Ended: ..."). A
// restart is counted at its cause's own line (CauseRow::line: "Daily restart:
// ended ...", "The studio has not answered for N s: ending ...", "The studio
// crashed: process ...", ...), or, for a cause told at its launch, at the launch
// that names it ("..., after the studio's process ended", "..., after the
// studio's window was gone"; the launch after a crash is counted at the crash's
// line). The time without a window runs from a cause's line (a restart, a
// crash, an end), a launch or a trouble's line until "Studio window found"; it
// stops at the watchdog's end, and a run whose lines
// stop without an end (the watchdog crashed, the PC lost power) stops at its
// last line, seen when the next start comes. The last run is taken as the one
// that reads: it runs until `now`. After a start the window is not known until
// a line says so: older versions did not tell a studio found running, and their
// runs are not counted as without a window for that. Time before the oldest
// line, and lines later than `now` (a clock set back), are not counted.
StudioHistory ReadStudioHistory(std::string_view older, std::string_view current, Moment now);

}  // namespace orvanth

// What the activity log says of the last day and the last week, read back from
// its files when someone asks for the watchdog's state: the restarts, planned
// and not, and how long the studio had no window. Earlier runs of the watchdog
// count too, since their lines are in the same files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "restart/moment.h"

namespace orvanth {

enum class RestartKind {
  kDaily,       // the daily restart
  kButton,      // asked for with the button
  kStudioGone,  // the studio's window was gone (a crash, or ended from outside): launched again
  kHung,        // its window stopped answering: ended and launched again
};

struct RestartRecord {
  Moment at = 0;
  RestartKind kind = RestartKind::kDaily;
};

// One period that ends now.
struct PeriodCounts {
  int daily = 0;
  int button = 0;
  int studio_gone = 0;
  int hung = 0;
  // While the watchdog ran and the studio had no window. Time when no watchdog
  // ran (closed overnight, say) is not counted here.
  double seconds_without_window = 0;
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
};

// Reads the log's lines, the older file (<log>.1) first, then the current one.
// Lines it does not know (an older version's, a line cut short) are skipped.
StudioHistory ReadStudioHistory(std::string_view older, std::string_view current, Moment now);

}  // namespace orvanth

// Why the studio was restarted, and every other kind of news the log tells,
// each in one row: its ID and type in the Windows event log, its name in a
// notification, the words of the launch line that follows it, the words the
// history knows its line by, and what the state box calls it. The journal, the
// event log, the notifications, the history and the state box all read these
// rows, so that a cause is told alike wherever it goes, and a new one is a new
// row rather than a new branch in each of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanth {

// What a line of the log tells, beyond its words: the kinds that someone who
// watches many studio PCs acts on go to the Windows event log as well.
enum class LogEvent {
  kNote,              // everything else: for people reading the log
  kStarted,           // the watchdog started
  kEnded,             // the watchdog ended: its window closed, or the session ended
  kDailyRestart,      // the daily restart ended the studio (or found none to end)
  kButtonRestart,     // the restart asked for with the button
  kStudioGone,        // the studio's window was gone while watched: launched again
  kStudioHung,        // the studio's process was ended because its window stopped answering
  kStudioCrashed,     // the studio's process ended with a crash's exit code
  kStudioBlocked,     // the studio's process was ended because a box of its own stopped it
  kStudioMemory,      // the studio's process was ended because it used more memory than allowed
  kFileMissing,       // the studio file is missing, or no path is set: when it begins, hourly
  kLaunchRefused,     // the shell refused the launch: when it begins, hourly
  kNoWindow,          // launched again and again without a window for 10 minutes, then hourly
  kTroubleEnded,      // one of the three troubles above ended
  kCrashLoop,         // the studio ended soon after each launch, three times in a row: one loop
  kCrashLoopEnded,    // the studio ran for 10 minutes: the loop is over
  kSettingsNotSaved,  // the settings could not be saved
  kInstallerWait,     // an installer is at work: the studio's launch waits for its end
  // The station's checks of the PC (station/): each turned a risk, or fine again.
  kPcSignInRisk,
  kPcNoticeRisk,
  kPcStartRisk,
  kPcRestartPendingRisk,
  kPcCrashBoxRisk,
  kPcSleepRisk,
  kPcScreenLockRisk,
  kPcDiskSpaceRisk,
  kPcSignInFine,
  kPcNoticeFine,
  kPcStartFine,
  kPcRestartPendingFine,
  kPcCrashBoxFine,
  kPcSleepFine,
  kPcScreenLockFine,
  kPcDiskSpaceFine,
  kWatchdogCrashed,   // the watchdog itself crashed: told as it ends, before it starts again
  // Troubles that nothing else tells, each told when it begins and when it ends.
  kStudioNotWorking,  // the studio has not worked for a minute, and no condition ends it
  kStudioWorking,     // ... and works again
  kNotifyFailing,     // the notifications have not been delivered for an hour
  kNotifyDelivered,   // ... and are delivered again
  kMetricsNotWritten, // the metrics file cannot be written
  kMetricsWritten,    // ... and is written again
  kClosed,            // a person closed the watchdog's window: nothing watches the studio now
};
// The last kind, for the tests that walk them all.
inline constexpr LogEvent kLastLogEvent = LogEvent::kClosed;

enum class EventType { kInformation, kWarning, kError };

// An event as the Windows event log gets it. Each ID has its message in the
// exe's message table (event_messages.mc), whose text is the event's own text,
// and is listed in docs/log.md; an ID never changes its meaning once released.
struct EventReport {
  std::uint32_t id;
  EventType type;
  friend bool operator==(const EventReport&, const EventReport&) = default;
};

// How a kind of news goes out beyond the log file.
struct EventRow {
  LogEvent kind;
  EventReport report;
  std::string_view notify_name;  // its {event} in a notification: "crashed", "relaunched", ...
  // For a trouble that lasts, the kind that tells its end (kNote for news that
  // is no such trouble): a closing goes wherever its opening went.
  LogEvent closed_by = LogEvent::kNote;
};

// Why the studio's process went and was launched again. The order is the state
// box's: the planned restarts first, then the others as it lists them.
enum class Cause {
  kDaily,    // the daily restart
  kButton,   // the restart asked for with the button
  kCrashed,  // its process ended with a crash's exit code
  kEnded,    // its process ended by itself or from outside, or its window was gone
             // without the watchdog seeing how (before crashes were told, a crash too)
  kHung,     // its window stopped answering: ended
  kMemory,   // it used more memory than MaxMemoryMB allows: ended
  kBox,      // a box of its own stopped it for BlockedMinutes: ended
};

// Which line carries a cause's event (to the event log and the notifications),
// and so where the history counts it: the cause's own line, or the launch that
// follows it (an end the watchdog only saw happen is news when it acts on it).
enum class ToldAt { kOwnLine, kLaunch };

// What a condition's line adds when the studio's dump was written before its
// end: "...: ending process 4120; dump OrvanthStudio-4120-20261217-031502-hung.dmp".
// A line's words are read without it.
inline constexpr std::string_view kDumpNote = "; dump ";

// Fixed words a line of the log holds (a dump's note after them aside); an
// empty part asks nothing.
struct LineWords {
  std::string_view begins{};
  std::string_view contains{};  // somewhere after `begins`
  std::string_view ends{};
  bool Match(std::string_view text) const;
};

struct CauseRow {
  Cause cause;
  EventRow event;
  ToldAt told_at = ToldAt::kOwnLine;
  // The cause's own line, as the history knows it: every line that tells the
  // studio ended for it, in this version's words and in older versions'. A line
  // that says the studio could not be ended matches none.
  LineWords line;
  // The same line in an older version's words, where they differ.
  LineWords older_line{};
  // For a restart asked for (the daily one, the button): the words its lines
  // begin with, before ": ended the studio's process N". Empty for the others.
  std::string_view restart_words{};
  // For a cause that a condition of a standing studio ends it for: what its
  // line says after what the condition saw, once the process was ended; "{pid}"
  // stands for the process's number. Empty for the others.
  std::string_view ended{};
  // What the launch after it adds to "Launching P in F": ", after the studio
  // hung"; empty for a launch told plainly (a restart asked for). The history
  // counts a cause told at its launch by these words.
  std::string_view after{};
  // The same, when the studio's window was gone and the watchdog saw no cause
  // (no exit code read): the one row whose cause that is has it.
  std::string_view after_window_gone{};
  // Counted in the history's restarts and shown in the state box's counts.
  bool counted = true;
  // A restart the operator planned (daily, the button) or not: the state box
  // counts the two apart.
  bool planned = false;
  // The state box's words: after "Последний перезапуск: <moment>, ", and in the
  // counts of a period, before the number.
  std::string_view last_restart_words{};
  std::string_view count_words{};
};

inline constexpr std::array<CauseRow, 7> kCauseRows{{
    {.cause = Cause::kDaily,
     .event = {LogEvent::kDailyRestart, {1010, EventType::kInformation}, "daily-restart"},
     .told_at = ToldAt::kOwnLine,
     .line = {.begins = "Daily restart: ended the studio's process "},
     .restart_words = "Daily restart",
     .counted = true,
     .planned = true,
     .last_restart_words = "ежедневный",
     .count_words = "ежедневные"},
    {.cause = Cause::kButton,
     .event = {LogEvent::kButtonRestart, {1011, EventType::kInformation}, "button-restart"},
     .told_at = ToldAt::kOwnLine,
     .line = {.begins = "Restart asked for with the button: ended the studio's process "},
     .restart_words = "Restart asked for with the button",
     .counted = true,
     .planned = true,
     .last_restart_words = "кнопкой «Перезапустить сейчас»",
     .count_words = "кнопкой"},
    {.cause = Cause::kCrashed,
     .event = {LogEvent::kStudioCrashed, {2002, EventType::kWarning}, "crashed"},
     .told_at = ToldAt::kOwnLine,
     .line = {.begins = "The studio crashed", .contains = ": process "},
     .after = ", after the studio crashed",
     .counted = true,
     .last_restart_words = "сбой программы",
     .count_words = "сбой программы"},
    {.cause = Cause::kEnded,
     .event = {LogEvent::kStudioGone, {2000, EventType::kWarning}, "relaunched"},
     .told_at = ToldAt::kLaunch,
     .line = {.begins = "The studio's process ", .contains = ": exit code "},
     .after = ", after the studio's process ended",
     .after_window_gone = ", after the studio's window was gone",
     .counted = true,
     .last_restart_words = "программа завершилась или её окно пропало",
     .count_words = "программа завершилась или окно пропало"},
    {.cause = Cause::kHung,
     .event = {LogEvent::kStudioHung, {2001, EventType::kWarning}, "hung"},
     .told_at = ToldAt::kOwnLine,
     .line = {.begins = "The studio has not answered for ", .contains = " s: ending process "},
     .ended = ": ending process {pid}",
     .after = ", after the studio hung",
     .counted = true,
     .last_restart_words = "программа зависла",
     .count_words = "программа зависла"},
    {.cause = Cause::kMemory,
     .event = {LogEvent::kStudioMemory, {2004, EventType::kWarning}, "memory"},
     .told_at = ToldAt::kOwnLine,
     .line = {.begins = "The studio's process ", .contains = " MB, above MaxMemoryMB=", .ends = ": restarting"},
     .older_line = {.begins = "The studio uses ", .contains = " MB, above MaxMemoryMB=", .ends = ": restarting"},
     .ended = ": restarting",
     .after = ", after the studio passed its memory limit",
     .counted = true,
     .last_restart_words = "превышен предел памяти",
     .count_words = "превышен предел памяти"},
    {.cause = Cause::kBox,
     .event = {LogEvent::kStudioBlocked, {2003, EventType::kWarning}, "blocked"},
     .told_at = ToldAt::kOwnLine,
     .line = {.begins = "The studio has shown the box '", .contains = " min: ending process "},
     .ended = ": ending process {pid}",
     .after = ", after the studio was stopped by a box",
     .counted = true,
     .last_restart_words = "программа остановлена окном сообщения",
     .count_words = "остановлена окном сообщения"},
}};

inline constexpr std::size_t kCauseCount = kCauseRows.size();

// The kinds of news that are no cause of a restart. A note has no row: it is
// for people reading the log only.
inline constexpr std::array<EventRow, 34> kOtherEventRows{{
    {LogEvent::kStarted, {1000, EventType::kInformation}, "started"},
    {LogEvent::kEnded, {1001, EventType::kInformation}, "ended"},
    {LogEvent::kTroubleEnded, {1020, EventType::kInformation}, "trouble-ended"},
    {LogEvent::kCrashLoopEnded, {1021, EventType::kInformation}, "crash-loop-ended"},
    {LogEvent::kCrashLoop, {2005, EventType::kWarning}, "crash-loop", LogEvent::kCrashLoopEnded},
    {LogEvent::kInstallerWait, {1030, EventType::kInformation}, "installer-wait"},
    {LogEvent::kFileMissing, {3000, EventType::kError}, "file-missing", LogEvent::kTroubleEnded},
    {LogEvent::kLaunchRefused, {3001, EventType::kError}, "launch-refused", LogEvent::kTroubleEnded},
    {LogEvent::kNoWindow, {3002, EventType::kError}, "no-window", LogEvent::kTroubleEnded},
    {LogEvent::kSettingsNotSaved, {3003, EventType::kError}, "settings-not-saved"},
    // The station's checks: 2100 + the check's number when it turns a risk,
    // 1100 + the number when it is fine again.
    {LogEvent::kPcSignInRisk, {2101, EventType::kWarning}, "pc-sign-in", LogEvent::kPcSignInFine},
    {LogEvent::kPcNoticeRisk, {2102, EventType::kWarning}, "pc-sign-in-notice", LogEvent::kPcNoticeFine},
    {LogEvent::kPcStartRisk, {2103, EventType::kWarning}, "pc-start-at-sign-in", LogEvent::kPcStartFine},
    {LogEvent::kPcRestartPendingRisk, {2104, EventType::kWarning}, "pc-restart-pending", LogEvent::kPcRestartPendingFine},
    {LogEvent::kPcCrashBoxRisk, {2105, EventType::kWarning}, "pc-crash-box", LogEvent::kPcCrashBoxFine},
    {LogEvent::kPcSleepRisk, {2106, EventType::kWarning}, "pc-sleep", LogEvent::kPcSleepFine},
    {LogEvent::kPcScreenLockRisk, {2107, EventType::kWarning}, "pc-screen-lock", LogEvent::kPcScreenLockFine},
    {LogEvent::kPcDiskSpaceRisk, {2108, EventType::kWarning}, "pc-disk-space", LogEvent::kPcDiskSpaceFine},
    {LogEvent::kPcSignInFine, {1101, EventType::kInformation}, "pc-sign-in-fine"},
    {LogEvent::kPcNoticeFine, {1102, EventType::kInformation}, "pc-sign-in-notice-fine"},
    {LogEvent::kPcStartFine, {1103, EventType::kInformation}, "pc-start-at-sign-in-fine"},
    {LogEvent::kPcRestartPendingFine, {1104, EventType::kInformation}, "pc-restart-pending-fine"},
    {LogEvent::kPcCrashBoxFine, {1105, EventType::kInformation}, "pc-crash-box-fine"},
    {LogEvent::kPcSleepFine, {1106, EventType::kInformation}, "pc-sleep-fine"},
    {LogEvent::kPcScreenLockFine, {1107, EventType::kInformation}, "pc-screen-lock-fine"},
    {LogEvent::kPcDiskSpaceFine, {1108, EventType::kInformation}, "pc-disk-space-fine"},
    {LogEvent::kWatchdogCrashed, {3004, EventType::kError}, "watchdog-crashed"},
    {LogEvent::kStudioNotWorking, {2006, EventType::kWarning}, "not-working", LogEvent::kStudioWorking},
    {LogEvent::kStudioWorking, {1022, EventType::kInformation}, "working-again"},
    {LogEvent::kNotifyFailing, {2007, EventType::kWarning}, "notify-failing", LogEvent::kNotifyDelivered},
    {LogEvent::kNotifyDelivered, {1023, EventType::kInformation}, "notify-delivered"},
    {LogEvent::kMetricsNotWritten, {2008, EventType::kWarning}, "metrics-not-written", LogEvent::kMetricsWritten},
    {LogEvent::kMetricsWritten, {1024, EventType::kInformation}, "metrics-written"},
    {LogEvent::kClosed, {2009, EventType::kWarning}, "closed"},
}};

constexpr std::size_t CauseIndex(Cause cause) { return static_cast<std::size_t>(cause); }

// The row of `cause`: the rows stand in the order of the enumeration.
constexpr const CauseRow& RowOf(Cause cause) { return kCauseRows[CauseIndex(cause)]; }

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kCauseRows.size(); ++i) {
    if (CauseIndex(kCauseRows[i].cause) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "each cause's row stands at its place in the enumeration");

// The row of the news of `kind`: a cause's or another's; none for a note.
constexpr const EventRow* EventRowOf(LogEvent kind) {
  for (const CauseRow& row : kCauseRows) {
    if (row.event.kind == kind) return &row.event;
  }
  for (const EventRow& row : kOtherEventRows) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// The event IDs by name, for the code that reports without a kind.
inline constexpr std::uint32_t kEventStarted = EventRowOf(LogEvent::kStarted)->report.id;
inline constexpr std::uint32_t kEventEnded = EventRowOf(LogEvent::kEnded)->report.id;
inline constexpr std::uint32_t kEventTroubleEnded = EventRowOf(LogEvent::kTroubleEnded)->report.id;
inline constexpr std::uint32_t kEventFileMissing = EventRowOf(LogEvent::kFileMissing)->report.id;
inline constexpr std::uint32_t kEventLaunchRefused = EventRowOf(LogEvent::kLaunchRefused)->report.id;
inline constexpr std::uint32_t kEventNoWindow = EventRowOf(LogEvent::kNoWindow)->report.id;
inline constexpr std::uint32_t kEventSettingsNotSaved = EventRowOf(LogEvent::kSettingsNotSaved)->report.id;
inline constexpr std::uint32_t kEventInstallerWait = EventRowOf(LogEvent::kInstallerWait)->report.id;
inline constexpr std::uint32_t kEventWatchdogCrashed = EventRowOf(LogEvent::kWatchdogCrashed)->report.id;

// The event ID of `cause`.
constexpr std::uint32_t EventIdOf(Cause cause) { return RowOf(cause).event.report.id; }

// The cause whose own line `text` is (the line after its moment): the studio
// ended for it; none for any other line.
std::optional<Cause> CauseOfLine(std::string_view text);
// The cause a launch line `text` names by its closing words (CauseRow::after,
// or after_window_gone); none for a launch told plainly.
std::optional<Cause> CauseOfLaunch(std::string_view text);

}  // namespace orvanth

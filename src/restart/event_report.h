// What goes to the Windows event log: the kinds of events that someone who
// watches many studio PCs acts on, each with a fixed event ID and type, so that
// their monitoring can filter on the ID alone. The writer is the platform's
// (win32/event_log); the choice of what is reported, and with which ID, is here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "restart/activity_log.h"

namespace orvanth {

// The event IDs: listed in the README, and each has its message in the exe's
// message table (event_messages.mc), whose text is the event's own text. An ID
// never changes its meaning once released.
inline constexpr std::uint32_t kEventStarted = 1000;
inline constexpr std::uint32_t kEventEnded = 1001;
inline constexpr std::uint32_t kEventDailyRestart = 1010;
inline constexpr std::uint32_t kEventButtonRestart = 1011;
inline constexpr std::uint32_t kEventTroubleEnded = 1020;
inline constexpr std::uint32_t kEventStudioGone = 2000;
inline constexpr std::uint32_t kEventStudioHung = 2001;
inline constexpr std::uint32_t kEventFileMissing = 3000;
inline constexpr std::uint32_t kEventLaunchRefused = 3001;
inline constexpr std::uint32_t kEventNoWindow = 3002;
inline constexpr std::uint32_t kEventSettingsNotSaved = 3003;

enum class EventType { kInformation, kWarning, kError };

struct EventReport {
  std::uint32_t id;
  EventType type;
  friend bool operator==(const EventReport&, const EventReport&) = default;
};

// The ID and type an event of `kind` is reported with; none for a note, which
// is for people reading the log only.
std::optional<EventReport> EventReportFor(LogEvent kind);

// Where reported events go. Reporting never fails for the caller: an event the
// system refuses is skipped (false), as the log file skips a line it cannot
// write; the file log still has its line.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual bool Report(const EventReport& report, const std::string& text) = 0;
};

// The activity log that also reports: every event goes to the file log; an
// event told with a kind that has an ID goes to `events` as well, with the
// log line's own text, after the file has it.
class ReportingLog : public ActivityLog {
 public:
  ReportingLog(ActivityLog& file, EventSink& events) : file_(file), events_(events) {}
  void Write(const std::string& event) override { file_.Write(event); }
  void Tell(LogEvent kind, const std::string& event) override;

 private:
  ActivityLog& file_;
  EventSink& events_;
};

}  // namespace orvanth

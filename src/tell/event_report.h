// What goes to the Windows event log: the kinds of events that someone who
// watches many studio PCs acts on, each with a fixed event ID and type, so that
// their monitoring can filter on the ID alone. The writer is the platform's
// (win32/event_log); which kinds are reported, with which ID and type, is their
// rows' (tell/cause); how they are delivered is here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tell/activity_log.h"
#include "tell/cause.h"

namespace orvanth {

// The ID and type an event of `kind` is reported with, as its row (tell/cause)
// has them; none for a note, which is for people reading the log only.
std::optional<EventReport> EventReportFor(LogEvent kind);

// Where reported events go. Reporting never fails for the caller: an event the
// system refuses is skipped (false), as the log file skips a line it cannot
// write; the file log still has its line.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual bool Report(const EventReport& report, const std::string& text) = 0;
};

// The text as the event log gets it, so that Event Viewer shows it as written.
// Event Viewer expands insertion codes inside an event's insertion strings
// again, with no way to escape them: "%n" becomes the event's string n (so the
// system's own text for a damaged exe, "%1 is not a valid Win32 application.",
// shows the whole line pasted into itself), "%%n" the source's parameter string
// n, and "%{...}" a security ID or a GUID. Each "%" that begins such a code
// (followed by a digit, a "%" or a "{") becomes the full-width percent sign
// U+FF05, which looks alike and begins nothing. A "%" before anything else
// ("100% done", one at the end) begins no code and stays as it is, so that the
// event's text matches the activity log's line wherever it safely can.
std::string EventViewerText(std::string_view text);

// The steps on the system's event source (win32/event_log makes them), each
// with what came of it.
class EventSourceSteps {
 public:
  enum class Outcome {
    kDone,
    kRefused,     // the system refused, for `reason`
    kSourceLost,  // the source's handle is no good any more: the Event Log
                  // service restarted or stopped since it was registered
  };
  struct Answer {
    Outcome outcome = Outcome::kDone;
    std::string reason;  // the system's text, when not done
  };
  virtual ~EventSourceSteps() = default;
  // Registers the program's source: kDone or kRefused.
  virtual Answer Register() = 0;
  // Reports one event through the registered source, `text` as it is.
  virtual Answer Report(const EventReport& report, const std::string& text) = 0;
  // Deregisters the registered source.
  virtual void Deregister() = 0;
};

// A steady count of milliseconds that never goes back (GetTickCount64 in the
// program, a number in the tests).
using MillisecondClock = std::function<std::uint64_t()>;

// A registration refused is asked again no sooner than this after it.
inline constexpr std::uint64_t kEventSourceRetryMs = 60 * 1000;

// How the program's event source keeps taking events over months of running.
// The source is registered when the program starts. Each event is reported
// with its text made safe for Event Viewer (EventViewerText); a report refused
// because the source was lost (the Event Log service restarted: its handles are
// gone with it) deregisters the old source, registers it again and reports the
// event once more. A registration refused, at the start or then, is asked again
// with the first event a minute or more later; the events between are not
// reported. Any other refusal (the log full, a text too long) skips that one
// event. When a fresh source is lost at once too, the service is not there: it
// counts as a refused registration.
//
// The activity log file (`file`, written directly: this is called from the
// log's own Tell) says when events stopped being taken, at the first event not
// reported, with the system's reason, and when they are taken again, with how
// many were not reported in between: one line each, however long it lasts.
class EventDelivery {
 public:
  EventDelivery(EventSourceSteps& steps, ActivityLog& file, MillisecondClock now_ms)
      : steps_(steps), file_(file), now_ms_(std::move(now_ms)) {}
  EventDelivery(const EventDelivery&) = delete;
  EventDelivery& operator=(const EventDelivery&) = delete;

  // Registers the source: when the program starts.
  void Open();
  // True when the event log took the event.
  bool Report(const EventReport& report, const std::string& text);
  // Deregisters the source, if registered: when the program ends.
  void Close();

 private:
  // Registers the source now; a refusal is remembered with its time and reason.
  bool Register();
  // Registers the source unless a refused registration is less than a minute old.
  bool RegisterWhenDue();
  // The source lost: deregistered, so that it is registered again.
  void Drop();
  bool NotTaken(const std::string& reason);
  bool Taken();

  EventSourceSteps& steps_;
  ActivityLog& file_;
  MillisecondClock now_ms_;
  bool registered_ = false;
  std::optional<std::uint64_t> refused_at_;  // the latest refused registration
  std::string refusal_;                      // its reason
  bool stopped_ = false;                     // the file says events are not taken
  long long not_reported_ = 0;               // since then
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

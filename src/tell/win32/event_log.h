// The Windows event log: events reported to the Application log under the
// source RestartOrvanth, with the IDs of tell/event_report and the event's
// text as the one insertion string of its message.
#pragma once

#include <windows.h>

#include <string>

#include "tell/event_report.h"

namespace orvanth::win32 {

// The event source's name: the one the registration command of docs/log.md names.
inline constexpr wchar_t kEventSource[] = L"RestartOrvanth";

// The event log calls, one per step, behind an interface: the program uses the
// system's, and a test can make any step answer with any error the system
// documents for it, which Wine, keeping no event log, never does.
class EventLogCalls {
 public:
  virtual ~EventLogCalls() = default;
  // RegisterEventSourceW on this PC: the handle, or null with the system's
  // reason in `error`.
  virtual HANDLE RegisterSource(const wchar_t* source, DWORD& error) = 0;
  // ReportEventW of one event: no category, no user, no data, `text` as the one
  // insertion string. ERROR_SUCCESS, or the system's reason.
  virtual DWORD Report(HANDLE source, WORD type, DWORD id, const wchar_t* text) = 0;
  // DeregisterEventSource.
  virtual void DeregisterSource(HANDLE source) = 0;
};

// The system's event log.
EventLogCalls& SystemEventLogCalls();

// EVENTLOG_INFORMATION_TYPE, EVENTLOG_WARNING_TYPE or EVENTLOG_ERROR_TYPE.
WORD EventLogType(EventType type);

// True for an error of ReportEventW that says the source's handle is no good
// any more (the Event Log service restarted or stopped since the handle was
// given), so that a new registration may take the event.
bool IsSourceLost(DWORD error);

// The program's event source, registered when made and deregistered when it
// goes; the rules of EventDelivery over the system's calls. It never asks for
// elevation and never stops the program: reporting needs no registration in the
// registry (without it Windows shows the text after its own "description cannot
// be found" preamble), and a registration or report the system refuses is
// skipped, the activity log (`file`) keeping the line and saying when the event
// log stopped and resumed taking events. `now_ms` is a steady count of
// milliseconds: the program's GetTickCount64.
class EventLog : public EventSink {
 public:
  EventLog(EventLogCalls& calls, ActivityLog& file, MillisecondClock now_ms);
  ~EventLog() override;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  bool Report(const EventReport& report, const std::string& text) override;

 private:
  // The steps on one source handle at a time.
  class SourceSteps : public EventSourceSteps {
   public:
    explicit SourceSteps(EventLogCalls& calls) : calls_(calls) {}
    Answer Register() override;
    Answer Report(const EventReport& report, const std::string& text) override;
    void Deregister() override;

   private:
    EventLogCalls& calls_;
    HANDLE source_ = nullptr;
  };

  SourceSteps steps_;
  EventDelivery delivery_;
};

}  // namespace orvanth::win32

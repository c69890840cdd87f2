#include "restart/win32/event_log.h"

#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

class SystemCalls : public EventLogCalls {
 public:
  HANDLE RegisterSource(const wchar_t* source, DWORD& error) override {
    // On this PC (no server name). A source that is not registered in the
    // registry is still given a handle: the events go to the Application log.
    const HANDLE handle = ::RegisterEventSourceW(nullptr, source);
    error = handle ? ERROR_SUCCESS : ::GetLastError();
    return handle;
  }
  DWORD Report(HANDLE source, WORD type, DWORD id, const wchar_t* text) override {
    const wchar_t* strings[] = {text};
    return ::ReportEventW(source, type, 0, id, nullptr, 1, 0, strings, nullptr) ? ERROR_SUCCESS : ::GetLastError();
  }
  void DeregisterSource(HANDLE source) override {
    // Fails only for a handle that is not a registered source, which the
    // caller never passes; the program is ending anyway.
    ::DeregisterEventSource(source);
  }
};

}  // namespace

EventLogCalls& SystemEventLogCalls() {
  static SystemCalls calls;
  return calls;
}

WORD EventLogType(EventType type) {
  switch (type) {
    case EventType::kInformation:
      return EVENTLOG_INFORMATION_TYPE;
    case EventType::kWarning:
      return EVENTLOG_WARNING_TYPE;
    case EventType::kError:
      return EVENTLOG_ERROR_TYPE;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

EventLog::EventLog(EventLogCalls& calls) : calls_(calls) {
  DWORD error = ERROR_SUCCESS;
  source_ = calls_.RegisterSource(kEventSource, error);
  // Refused (the event log service not running, a policy): the program runs
  // without the event log, and the activity log has every line all the same.
  static_cast<void>(error);
}

EventLog::~EventLog() {
  if (source_) calls_.DeregisterSource(source_);
}

bool EventLog::Report(const EventReport& report, const std::string& text) {
  if (!source_) return false;
  const std::wstring wide = Widen(text);
  // A refused report (the log full and not to be overwritten, the service
  // stopped since, a text too long for an insertion string) is skipped: the
  // activity log has the line, and the next event is tried again.
  return calls_.Report(source_, EventLogType(report.type), report.id, wide.c_str()) == ERROR_SUCCESS;
}

}  // namespace orvanth::win32

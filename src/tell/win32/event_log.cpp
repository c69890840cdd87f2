#include "tell/win32/event_log.h"

#include <utility>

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
    // Refused for the handle of a service that has restarted since; the handle
    // is not used again either way, and there is nothing else to do with it.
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

bool IsSourceLost(DWORD error) {
  switch (error) {
    // The service no longer knows the context handle: it restarted since.
    // (RPC_X_SS_CONTEXT_MISMATCH is this code.)
    case ERROR_INVALID_HANDLE:
    case RPC_X_SS_IN_NULL_CONTEXT:
    case RPC_X_SS_CONTEXT_DAMAGED:
    case RPC_S_INVALID_BINDING:
    // No service behind the binding: stopped, or not listening yet again.
    case RPC_S_SERVER_UNAVAILABLE:
    case RPC_S_NOT_LISTENING:
    case RPC_S_UNKNOWN_IF:
    case EPT_S_NOT_REGISTERED:
    // The call broke off with the service going.
    case RPC_S_CALL_FAILED:
    case RPC_S_CALL_FAILED_DNE:
    case RPC_S_COMM_FAILURE:
      return true;
    default:
      // The service there and refusing this event: the log full, a text or
      // data too large (ERROR_INVALID_PARAMETER, RPC_S_INVALID_BOUND,
      // RPC_X_BAD_STUB_DATA), too busy, out of memory. A new handle would be
      // refused the same.
      return false;
  }
}

EventSourceSteps::Answer EventLog::SourceSteps::Register() {
  DWORD error = ERROR_SUCCESS;
  source_ = calls_.RegisterSource(kEventSource, error);
  // Refused (the event log service not running, a policy): asked again later.
  if (!source_) return {Outcome::kRefused, ErrorText(error)};
  return {};
}

EventSourceSteps::Answer EventLog::SourceSteps::Report(const EventReport& report, const std::string& text) {
  const std::wstring wide = Widen(text);
  const DWORD error = calls_.Report(source_, EventLogType(report.type), report.id, wide.c_str());
  if (error == ERROR_SUCCESS) return {};
  return {IsSourceLost(error) ? Outcome::kSourceLost : Outcome::kRefused, ErrorText(error)};
}

void EventLog::SourceSteps::Deregister() {
  calls_.DeregisterSource(source_);
  source_ = nullptr;
}

EventLog::EventLog(EventLogCalls& calls, ActivityLog& file, MillisecondClock now_ms)
    : steps_(calls), delivery_(steps_, file, std::move(now_ms)) {
  delivery_.Open();
}

EventLog::~EventLog() { delivery_.Close(); }

bool EventLog::Report(const EventReport& report, const std::string& text) { return delivery_.Report(report, text); }

}  // namespace orvanth::win32

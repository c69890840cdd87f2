#include "restart/event_report.h"

namespace orvanth {

std::optional<EventReport> EventReportFor(LogEvent kind) {
  switch (kind) {
    case LogEvent::kNote:
      return std::nullopt;
    case LogEvent::kStarted:
      return EventReport{kEventStarted, EventType::kInformation};
    case LogEvent::kEnded:
      return EventReport{kEventEnded, EventType::kInformation};
    case LogEvent::kDailyRestart:
      return EventReport{kEventDailyRestart, EventType::kInformation};
    case LogEvent::kButtonRestart:
      return EventReport{kEventButtonRestart, EventType::kInformation};
    case LogEvent::kTroubleEnded:
      return EventReport{kEventTroubleEnded, EventType::kInformation};
    case LogEvent::kStudioGone:
      return EventReport{kEventStudioGone, EventType::kWarning};
    case LogEvent::kStudioHung:
      return EventReport{kEventStudioHung, EventType::kWarning};
    case LogEvent::kFileMissing:
      return EventReport{kEventFileMissing, EventType::kError};
    case LogEvent::kLaunchRefused:
      return EventReport{kEventLaunchRefused, EventType::kError};
    case LogEvent::kNoWindow:
      return EventReport{kEventNoWindow, EventType::kError};
    case LogEvent::kSettingsNotSaved:
      return EventReport{kEventSettingsNotSaved, EventType::kError};
  }
  return std::nullopt;  // a value outside the enumeration: not reported
}

void ReportingLog::Tell(LogEvent kind, const std::string& event) {
  // The file first: its line is on disk before the event log is asked.
  file_.Tell(kind, event);
  // A refused report is skipped: the line in the file tells the same.
  if (const auto report = EventReportFor(kind)) static_cast<void>(events_.Report(*report, event));
}

}  // namespace orvanth

#include "tell/event_report.h"

namespace orvanth {

std::optional<EventReport> EventReportFor(LogEvent kind) {
  const EventRow* row = EventRowOf(kind);
  if (!row) return std::nullopt;
  return row->report;
}

std::string EventViewerText(std::string_view text) {
  // U+FF05 FULLWIDTH PERCENT SIGN in UTF-8.
  static constexpr std::string_view kLookAlike = "\xEF\xBC\x85";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const bool begins_code = text[i] == '%' && ((next >= '0' && next <= '9') || next == '%' || next == '{');
    if (begins_code) {
      shown += kLookAlike;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

void EventDelivery::Open() { Register(); }

void EventDelivery::Close() {
  if (registered_) steps_.Deregister();
  registered_ = false;
}

bool EventDelivery::Register() {
  const EventSourceSteps::Answer answer = steps_.Register();
  registered_ = answer.outcome == EventSourceSteps::Outcome::kDone;
  if (registered_) {
    refused_at_.reset();
  } else {
    refused_at_ = now_ms_();
    refusal_ = answer.reason;
  }
  return registered_;
}

bool EventDelivery::RegisterWhenDue() {
  // The steady count never goes back, so a refusal is never "in the future".
  if (refused_at_ && now_ms_() - *refused_at_ < kEventSourceRetryMs) return false;
  return Register();
}

void EventDelivery::Drop() {
  steps_.Deregister();
  registered_ = false;
}

bool EventDelivery::Report(const EventReport& report, const std::string& text) {
  if (!registered_ && !RegisterWhenDue()) return NotTaken(refusal_);
  const std::string shown = EventViewerText(text);
  EventSourceSteps::Answer answer = steps_.Report(report, shown);
  if (answer.outcome == EventSourceSteps::Outcome::kSourceLost) {
    // The service that gave the handle is gone: restarted, most likely, and
    // then a new registration is taken at once. The event once more through
    // the new handle.
    Drop();
    if (!Register()) return NotTaken(refusal_);
    answer = steps_.Report(report, shown);
    if (answer.outcome == EventSourceSteps::Outcome::kSourceLost) {
      // Lost as soon as registered: no service to take events. Asked again in
      // a minute, as after a refused registration.
      Drop();
      refused_at_ = now_ms_();
      refusal_ = answer.reason;
    }
  }
  if (answer.outcome != EventSourceSteps::Outcome::kDone) return NotTaken(answer.reason);
  return Taken();
}

bool EventDelivery::NotTaken(const std::string& reason) {
  ++not_reported_;
  if (!stopped_) {
    stopped_ = true;
    file_.Write("The Windows event log refuses events: " + reason);
  }
  return false;
}

bool EventDelivery::Taken() {
  if (stopped_) {
    const std::string count =
        not_reported_ == 1 ? "1 event" : std::to_string(not_reported_) + " events";
    file_.Write("The Windows event log takes events again (" + count + " not reported)");
    stopped_ = false;
    not_reported_ = 0;
  }
  return true;
}

void ReportingLog::Tell(LogEvent kind, const std::string& event) {
  // The file first: its line is on disk before the event log is asked.
  file_.Tell(kind, event);
  // A refused report is skipped: the line in the file tells the same.
  if (const auto report = EventReportFor(kind)) static_cast<void>(events_.Report(*report, event));
}

}  // namespace orvanth

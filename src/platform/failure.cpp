#include "platform/failure.h"

namespace orvanth {
namespace {

FailureSink& Sink() {
  static FailureSink sink;
  return sink;
}

}  // namespace

void SetFailureSink(FailureSink sink) { Sink() = std::move(sink); }

void ReportFailure(const std::string& text) {
  if (!Sink()) return;
  try {
    Sink()(text);
  } catch (...) {
    // Reporting a failure must never become one: the watchdog goes on.
  }
}

}  // namespace orvanth

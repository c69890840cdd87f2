// A log that keeps each line with the kind it was told with, for the journal's
// tests. Test code only.
#pragma once

#include <string>
#include <vector>

#include "tell/activity_log.h"

namespace orvanth::testing {

struct KindsLog : ActivityLog {
  std::vector<std::string> events;
  std::vector<LogEvent> kinds;
  void Write(const std::string& event) override { Tell(LogEvent::kNote, event); }
  void Tell(LogEvent kind, const std::string& event) override {
    events.push_back(event);
    kinds.push_back(kind);
  }
};

}  // namespace orvanth::testing

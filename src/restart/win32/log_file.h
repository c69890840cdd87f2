// The activity log on disk: a UTF-8 text file, one line per event.
#pragma once

#include <string>

#include "restart/activity_log.h"

namespace orvanth {

// Each event opens the file, appends its line in one write and flushes it to
// disk before returning, so that a crash or a power cut loses at most the line
// being written and two copies of the program sharing the file never split a
// line. A line that would take the file past the size cap first renames it to
// <path>.1 (replacing an older one). A file that cannot be written skips the
// event silently; the next event tries again.
class LogFile : public ActivityLog {
 public:
  LogFile(std::wstring path, Clock& clock) : path_(std::move(path)), clock_(clock) {}
  void Write(const std::string& event) override;
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
  Clock& clock_;
};

}  // namespace orvanth

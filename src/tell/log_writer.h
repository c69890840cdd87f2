// Writing the activity log's lines to its file: when to rename a full log to
// <name>.1, how often to try again when that fails, when to drop events rather
// than let the log grow without end, and what to tell when writing resumes. The
// file steps themselves are the platform's (win32/log_file), behind LogFileSteps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tell/activity_log.h"

namespace orvanth {

// The system's steps on the log file, each one call on the one file that is open
// at a time. Each returns 0 on success or the system's error code.
class LogFileSteps {
 public:
  virtual ~LogFileSteps() = default;
  // Opens the log for appending, creating it when it is not there; each write
  // then lands at its end as one piece, whoever else appends at the same time.
  virtual std::uint32_t OpenForAppending() = 0;
  // Opens the existing log so that it can be renamed, shared with everyone who
  // reads, writes or renames it.
  virtual std::uint32_t OpenForRenaming() = 0;
  // The size of the open file.
  virtual std::uint32_t Size(std::uint64_t& size) = 0;
  // Renames the open file to <name>.1, replacing an older one. It is the file
  // opened that is renamed, whatever file the log's name holds by then.
  virtual std::uint32_t RenameToOld() = 0;
  // Appends `bytes` to the open file in one write.
  virtual std::uint32_t Write(std::string_view bytes) = 0;
  // Puts what was written to the open file on disk.
  virtual std::uint32_t Flush() = 0;
  // Closes the open file, if any.
  virtual void Close() = 0;
};

// The log does not grow past this size: while it cannot be renamed, events that
// would take it further are dropped and counted.
inline constexpr std::uint64_t kLogSizeLimit = 2 * kLogSizeCap;
// A rename that failed is tried again no sooner than this.
inline constexpr int kRotationRetrySeconds = 60;

// The activity log's writer. Each event opens the file, appends its line in one
// write and flushes it before returning, so that a crash or a power cut loses
// at most the line being written and two copies of the program sharing the
// file never split a line. A line that would take the file past kLogSizeCap
// first renames it to <name>.1 (through the handle whose size said so: of two
// copies renaming at the same moment, the second renames the file the first
// already renamed, never the fresh one). Whether the rename worked is judged by
// the size of the file then opened for the line: when it is still full, the
// rename is tried again no sooner than a minute later, and the file grows
// meanwhile up to kLogSizeLimit; events beyond are dropped, and the first line
// written afterwards says how many, from when to when. A file that cannot be
// opened or written skips the event silently; the next event tries again.
class LogWriter : public ActivityLog {
 public:
  LogWriter(LogFileSteps& steps, Clock& clock) : steps_(steps), clock_(clock) {}
  void Write(const std::string& event) override;

 private:
  bool MayRotate(Moment now) const;
  void TryRotation(std::uint64_t line_size);

  LogFileSteps& steps_;
  Clock& clock_;
  std::optional<Moment> rotation_failed_at_;
  long long dropped_ = 0;
  Moment first_dropped_ = 0;
  Moment last_dropped_ = 0;
};

}  // namespace orvanth

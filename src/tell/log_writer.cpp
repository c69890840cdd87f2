#include "tell/log_writer.h"


namespace orvanth {
namespace {

// Closes what the steps hold open when a write is over, on every path.
class ClosesAtEnd {
 public:
  explicit ClosesAtEnd(LogFileSteps& steps) : steps_(steps) {}
  ~ClosesAtEnd() { steps_.Close(); }
  ClosesAtEnd(const ClosesAtEnd&) = delete;
  ClosesAtEnd& operator=(const ClosesAtEnd&) = delete;

 private:
  LogFileSteps& steps_;
};

bool PastLimit(std::uint64_t size, std::uint64_t bytes) { return size > 0 && size + bytes > kLogSizeLimit; }

std::string DroppedText(long long count, Moment first, Moment last) {
  const std::string what = count == 1 ? "1 event was not logged, at " + FormatMoment(first)
                                      : std::to_string(count) + " events were not logged, from " +
                                            FormatMoment(first) + " to " + FormatMoment(last);
  return "The log could not be renamed and had reached 2 MB: " + what;
}

}  // namespace

bool LogWriter::MayRotate(Moment now) const {
  if (!rotation_failed_at_) return true;
  const long long ms = MillisecondsBetween(*rotation_failed_at_, now);
  // A clock set back says nothing of the time gone by: try.
  return ms >= kRotationRetrySeconds * 1000LL || ms < 0;
}

void LogWriter::TryRotation(std::uint64_t line_size) {
  if (steps_.OpenForRenaming() != 0) return;
  std::uint64_t size = 0;
  // Another copy of the program may have renamed the log since it was measured,
  // and begun a new one: only a file still full is renamed, and it is the file
  // measured through this very handle. A failed rename shows in the size of the
  // file opened next.
  if (steps_.Size(size) == 0 && LogNeedsRotation(size, line_size)) steps_.RenameToOld();
  steps_.Close();
}

void LogWriter::Write(const std::string& event) {
  const Moment now = clock_.Now();
  const std::string line = LogLine(now, event);
  const std::string note =
      dropped_ > 0 ? LogLine(now, DroppedText(dropped_, first_dropped_, last_dropped_)) : std::string();
  const std::uint64_t bytes = note.size() + line.size();

  if (steps_.OpenForAppending() != 0) return;  // skipped; the next event tries again
  const ClosesAtEnd closes(steps_);
  std::uint64_t size = 0;
  // A size that cannot be read leaves the line to be written as it is.
  bool sized = steps_.Size(size) == 0;
  if (sized && LogNeedsRotation(size, bytes) && MayRotate(now)) {
    steps_.Close();
    TryRotation(bytes);
    if (steps_.OpenForAppending() != 0) return;
    sized = steps_.Size(size) == 0;
    if (sized && LogNeedsRotation(size, bytes)) {
      rotation_failed_at_ = now;
    } else {
      rotation_failed_at_.reset();
    }
  } else if (sized && !LogNeedsRotation(size, bytes)) {
    rotation_failed_at_.reset();  // renamed by another copy, or emptied by hand
  }

  if (sized && PastLimit(size, bytes)) {
    if (dropped_++ == 0) first_dropped_ = now;
    last_dropped_ = now;
    return;
  }
  if (!note.empty()) {
    if (steps_.Write(note) != 0) return;  // the count stays for the next line
    dropped_ = 0;
  }
  const bool line_written = steps_.Write(line) == 0;
  // On disk before the event returns; a failed flush leaves it to the system.
  if (line_written || !note.empty()) steps_.Flush();
}

}  // namespace orvanth

// The activity log on disk: a UTF-8 text file, one line per event.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"
#include "tell/log_writer.h"

namespace orvanth {

// The file steps of the log as the system does them, on the file at `path`.
class LogFileCalls : public LogFileSteps {
 public:
  explicit LogFileCalls(std::wstring path) : path_(std::move(path)) {}
  std::uint32_t OpenForAppending() override;
  std::uint32_t OpenForRenaming() override;
  std::uint32_t Size(std::uint64_t& size) override;
  std::uint32_t RenameToOld() override;
  std::uint32_t Write(std::string_view bytes) override;
  std::uint32_t Flush() override;
  void Close() override { file_.reset(); }

 private:
  std::wstring path_;
  win32::UniqueHandle file_;
};

// The log at `path`, written as LogWriter says: each line appended and flushed
// before the event returns, the file renamed to <path>.1 at the size cap, and
// never grown past the size limit.
class LogFile : public ActivityLog {
 public:
  LogFile(std::wstring path, Clock& clock) : calls_(path), writer_(calls_, clock), path_(std::move(path)) {}
  void Write(const std::string& event) override { writer_.Write(event); }
  const std::wstring& Path() const { return path_; }

 private:
  LogFileCalls calls_;
  LogWriter writer_;
  std::wstring path_;
};

}  // namespace orvanth
